#!/usr/bin/env bash
# Runs a test program beside the real engine that reads the metrics file on a
# fleet: Debian's node exporter with its textfile collector alone (standing in
# for windows_exporter's, which reads the same files) and Prometheus scraping
# it every second, with the shipped rules (the studio's 2 minutes down made 10
# seconds). Both listen on 127.0.0.1 only, at free ports, and both are ended
# when this script ends, however it ends.
#
#   run_with_prometheus.sh <rules file> <command...>
#
# The command finds them in its environment:
#   ORVANTH_NODE_EXPORTER  127.0.0.1:<port> of the node exporter
#   ORVANTH_PROMETHEUS     127.0.0.1:<port> of Prometheus
#   ORVANTH_TEXTFILE_DIR   the folder the node exporter reads (a Unix path)
set -uo pipefail

rules=${1:?usage: run_with_prometheus.sh <rules file> <command...>}
shift
for tool in prometheus prometheus-node-exporter; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is missing: scripts/test.sh installs it (Debian's prometheus and prometheus-node-exporter)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
declare -a pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 1' INT TERM

# The body of a GET to 127.0.0.1:<port><path>, through bash's own /dev/tcp;
# fails when nothing answers there.
http_get() {
  local port=$1 path=$2
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n' "$path" "$port" >&3
  local answer
  answer=$(timeout 10 cat <&3)
  exec 3<&-
  [[ $answer == "HTTP/1."?" 200"* ]] || return 1
  printf '%s' "${answer#*$'\r\n\r\n'}"
}

# Starts `name` with its arguments, "{port}" standing for a free port on
# 127.0.0.1, until one answers 200 at `path`; sets `started_port`. A port taken
# between the look and the start makes the server stop: another is tried.
started_port=""
start_server() {
  local name=$1 path=$2
  shift 2
  local try port pid waited
  for try in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
    "${@//\{port\}/$port}" >"$work/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for waited in $(seq 1 120); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if http_get "$port" "$path" >/dev/null 2>&1; then
        started_port=$port
        return 0
      fi
      sleep 0.5
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "== $name did not answer on 127.0.0.1:$port (try $try):" >&2
    tail -n 20 "$work/$name.log" >&2
  done
  return 1
}

textfiles="$work/textfile"
mkdir -p "$textfiles" "$work/tsdb"

start_server node_exporter /metrics prometheus-node-exporter \
  --collector.disable-defaults --collector.textfile --collector.textfile.directory="$textfiles" \
  --web.listen-address=127.0.0.1:{port} || exit 1
node_port=$started_port

# The shipped rules, the studio's time down shortened for the test.
sed '/alert: RestartOrvanthStudioDown/,/for:/ s/for: 2m/for: 10s/' "$rules" >"$work/rules.yml"
grep -q 'for: 10s' "$work/rules.yml" || { echo "the studio-down rule's 'for: 2m' was not found in $rules" >&2; exit 1; }
cat >"$work/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $work/rules.yml
scrape_configs:
  - job_name: windows
    static_configs:
      - targets: ['127.0.0.1:$node_port']
EOF
start_server prometheus /-/ready prometheus --config.file="$work/prometheus.yml" \
  --storage.tsdb.path="$work/tsdb" --web.listen-address=127.0.0.1:{port} || exit 1
prometheus_port=$started_port

export ORVANTH_NODE_EXPORTER="127.0.0.1:$node_port"
export ORVANTH_PROMETHEUS="127.0.0.1:$prometheus_port"
export ORVANTH_TEXTFILE_DIR="$textfiles"
echo "== node exporter on $ORVANTH_NODE_EXPORTER, Prometheus on $ORVANTH_PROMETHEUS, reading $textfiles" >&2
"$@"
status=$?
if ((status != 0)); then
  echo "== Prometheus' log:" >&2
  tail -n 30 "$work/prometheus.log" >&2
  echo "== the node exporter's log:" >&2
  tail -n 30 "$work/node_exporter.log" >&2
fi
exit $status
