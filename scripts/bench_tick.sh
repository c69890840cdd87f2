#!/usr/bin/env bash
# What one watchdog tick costs under Wine, against two floors: a bare program with
# a window and four controls that reads the clock and looks for the studio's
# window once a second (tick_floor.exe), and the same program with the
# watchdog's manifest and COM (tick_floor_styled.exe).
#
# The programs run side by side beside the stand-in studio, so that each round
# measures all of them over the same seconds: the machine's noise (another
# process, a cold cache) falls on every one alike, and a ratio within a round is
# steadier than two figures taken minutes apart. The figure is the CPU time of
# each program's window thread (the kernel's schedstat, in nanoseconds) divided by
# the ticks of the round, one a second. The wineserver's share is the same for
# all of them: each tick makes the same requests (strace counts them equal).
#
# Run by hand after the Windows build:
#   OPTIONS="..." bash scripts/bench_tick.sh [seconds per round] [rounds] [exe ...]
# OPTIONS names what the watchdogs' settings turn on beside the path and the
# time: any of hung (RestartHung=1), blocked (RestartBlocked=1), memory
# (MaxMemoryMB=4096) and notify ([Notify] with every level of event and a
# heartbeat every minute, to a server on 127.0.0.1 that answers 200), or all.
# The script starts that server itself on a free port of the loopback address
# and stops it at the end; the requests' own thread is not counted.
#
# Beside each figure the script prints the window thread's context switches
# per tick: one for the wait of each tick, and about one for each request to
# the wineserver, which, woken, takes the CPU until it has answered. The
# requests are most of a tick's cost under Wine.
#
# With TICK_STEPS=1 the watchdog also times the steps of its tick on its window
# thread (ORVANTH_TICK_STEPS=1: it rewrites tick_steps.txt beside itself every
# 10 ticks) and the script prints that table at the end.
#
# WATCHDOG names another build of RestartOrvanth.exe to measure in place of
# this one's. An extra exe runs beside the others; a second copy of the
# watchdog would end at its start (one copy per session), so compare builds of
# it one run at a time.
# The end stops the project's Wine prefix (wineserver -k): run it while no test
# runs.
set -uo pipefail
# The whole run on one CPU, the wineserver's too: each program is then measured
# on the core of the server it talks to. Spread over two cores, which program
# shares a core with the server for the run biases its figure: the two floors'
# ratio moved between 0.93 and 1.27 from run to run so, against 1.01-1.16 on
# one. PIN=0 leaves the placement to the system.
if [[ ${PIN:-1} == 1 && -z ${BENCH_PINNED:-} ]] && command -v taskset >/dev/null 2>&1; then
  export BENCH_PINNED=1
  exec taskset -c "$(($(nproc) - 1))" bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Figures with a decimal point whatever the user's locale: awk and printf read
# and write them.
export LC_ALL=C
cd "$ROOT" || exit 1
seconds=${1:-30}
rounds=${2:-8}
shift 2 || shift $#
for count in "$seconds" "$rounds"; do
  [[ $count =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [seconds per round] [rounds] [exe ...]" >&2; exit 2; }
done
bin="$ROOT/build/windows/bin"
programs=("$bin/tick_floor.exe" "$bin/tick_floor_styled.exe" "${WATCHDOG:-$bin/RestartOrvanth.exe}" "$@")
for exe in "${programs[@]}" "$bin/OrvanthStudio.exe"; do
  [[ -f $exe ]] || { echo "missing $exe: build the Windows preset first" >&2; exit 1; }
done

# What the settings turn on, in [Watchdog] and [Notify].
watchdog_keys="" notify=0
IFS=', ' read -ra options <<<"${OPTIONS:-}"
for option in "${options[@]}"; do
  case $option in
    all) watchdog_keys='RestartHung=1\r\nRestartBlocked=1\r\nMaxMemoryMB=4096\r\n' notify=1 ;;
    hung) watchdog_keys+='RestartHung=1\r\n' ;;
    blocked) watchdog_keys+='RestartBlocked=1\r\n' ;;
    memory) watchdog_keys+='MaxMemoryMB=4096\r\n' ;;
    notify) notify=1 ;;
    *) echo "OPTIONS: $option is none of hung, blocked, memory, notify, all" >&2; exit 2 ;;
  esac
done
# The server needs Python's standard library, which python3-minimal lacks.
if ((notify)) && ! python3 -c 'import http.server' >/dev/null 2>&1; then apt_install python3 || exit 1; fi
# Nothing but the loopback address is ever asked: no proxy either.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

scratch=$(mktemp -d) || exit 1
server_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
  [[ -n $scratch ]] && pkill -f "$scratch/" 2>/dev/null
  stop_wine_and_display
  rm -rf "$scratch"
}
trap cleanup EXIT

# The notifications' server: 127.0.0.1 on a port the system picks, answering
# every request with 200 and counting them; it writes its port to a file once
# it listens.
if ((notify)); then
  python3 -c '
import http.server, sys
class Answer(http.server.BaseHTTPRequestHandler):
    count = 0
    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()
        Answer.count += 1
        with open(sys.argv[2], "w") as f: f.write(str(Answer.count))
    do_GET = do_POST = answer
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
with open(sys.argv[1] + ".tmp", "w") as f: f.write(str(server.server_port))
__import__("os").rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
' "$scratch/port" "$scratch/requests" &
  server_pid=$!
  for _ in $(seq 50); do [[ -s $scratch/port ]] && break; sleep 0.1; done
  [[ -s $scratch/port ]] || { echo "the loopback server did not start" >&2; exit 1; }
  port=$(cat "$scratch/port")
fi
start_virtual_display && prepare_wine_prefix || exit 1

cp "$bin/OrvanthStudio.exe" "$scratch/"
wine "$scratch/OrvanthStudio.exe" >/dev/null 2>&1 &
sleep 3

# Each program in a folder of its own, so that its Linux process is found by
# that folder's path; the watchdog's settings point at the stand-in, which runs,
# and put its daily restart twelve hours away, out of any run.
restart_at=$(date -d '+12 hours' +%-H:%M:%S)
pids=()
for i in "${!programs[@]}"; do
  folder="$scratch/run$i"
  mkdir -p "$folder"
  cp "${programs[$i]}" "$folder/"
  # The settings file is named after the exe, as the program looks for it.
  ini="$folder/$(basename "${programs[$i]}" .exe).ini"
  printf '[Setting]\r\nStudio=Z:%s\r\nTime=%s\r\n' "${scratch//\//\\}\\OrvanthStudio.exe" "$restart_at" >"$ini"
  [[ -n $watchdog_keys ]] && printf "[Watchdog]\r\n$watchdog_keys" >>"$ini"
  if ((notify)); then
    printf '[Notify]\r\nUrl=http://127.0.0.1:%s/e?k={event}\r\nEvents=error,warning,information\r\nHeartbeatUrl=http://127.0.0.1:%s/beat\r\nHeartbeatMinutes=1\r\n' \
      "$port" "$port" >>"$ini"
  fi
  steps=0
  [[ ${TICK_STEPS:-0} == 1 ]] && steps=1
  ORVANTH_TICK_STEPS=$steps wine "$folder/$(basename "${programs[$i]}")" >/dev/null 2>&1 &
done
for i in "${!programs[@]}"; do
  pid=""
  for _ in $(seq 50); do
    pid=$(pgrep -f "$scratch/run$i/" | head -n 1)
    [[ -n $pid ]] && break
    sleep 0.2
  done
  [[ -n $pid ]] || { echo "${programs[$i]} did not start" >&2; exit 1; }
  pids+=("$pid")
done
sleep 5  # past the start: the window made, the studio found

# A program that ended mid-round would give no figure: the run stops there.
# The window thread's CPU time in ns and its context switches, both counted by
# the kernel for the process's first thread, which is the program's window
# thread under Wine.
on_cpu() {
  local ns switches
  ns=$(awk '{print $1}' "/proc/$1/schedstat" 2>/dev/null) &&
    switches=$(awk '/_ctxt_switches/ {n += $2} END {print n}' "/proc/$1/status" 2>/dev/null) &&
    [[ -n $ns && -n $switches ]] && { echo "$ns $switches"; return; }
  echo "process $1 ended during the run" >&2
  exit 1
}
declare -A per_tick wakes
header="round"
for exe in "${programs[@]}"; do header+=$(printf ' %26s' "$(basename "$exe")"); done
echo "$header   (us per tick, switches per tick)"
# The watchdog's table of steps as it stands before the rounds: the figures
# printed at the end are the rounds' own, the start left out.
steps_file="$scratch/run2/tick_steps.txt"
if [[ ${TICK_STEPS:-0} == 1 ]]; then
  # Written every 10 ticks: the first comes some 10 s after the start.
  for _ in $(seq 30); do [[ -s $steps_file ]] && break; sleep 1; done
  cp "$steps_file" "$scratch/steps_before.txt" 2>/dev/null
fi
for round in $(seq "$rounds"); do
  before=()
  for pid in "${pids[@]}"; do before+=("$(on_cpu "$pid")") || exit 1; done
  sleep "$seconds"
  line=$(printf '%5d' "$round")
  for i in "${!pids[@]}"; do
    after=$(on_cpu "${pids[$i]}") || exit 1
    read -r ns0 sw0 <<<"${before[i]}"
    read -r ns1 sw1 <<<"$after"
    per_tick[$round,$i]=$(((ns1 - ns0) / seconds / 1000))
    wakes[$round,$i]=$(awk -v a="$sw1" -v b="$sw0" -v s="$seconds" 'BEGIN {printf "%.1f", (a - b) / s}')
    line+=$(printf ' %20d %5s' "${per_tick[$round,$i]}" "${wakes[$round,$i]}")
  done
  echo "$line"
done

# The median over the rounds of each program's cost, its switches and its
# ratio to each floor.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
for i in "${!programs[@]}"; do
  name=$(basename "${programs[$i]}")
  cost=$(for round in $(seq "$rounds"); do echo "${per_tick[$round,$i]}"; done | median)
  woke=$(for round in $(seq "$rounds"); do echo "${wakes[$round,$i]}"; done | median)
  ratios=""
  if ((i > 0)); then
    for floor in 0 1; do
      ((floor < i)) || continue
      ratio=$(for round in $(seq "$rounds"); do
        awk -v a="${per_tick[$round,$i]}" -v b="${per_tick[$round,$floor]}" 'BEGIN {printf "%.3f\n", b ? a / b : 0}'
      done | median)
      ratios+=$(printf '   %.2fx %s' "$ratio" "$(basename "${programs[$floor]}")")
    done
  fi
  printf 'median %-24s %6s us/tick %5s switches/tick%s\n' "$name" "$cost" "$woke" "$ratios"
done
if ((notify)); then
  echo "the loopback server answered $(cat "$scratch/requests" 2>/dev/null || echo 0) requests"
fi
if [[ ${TICK_STEPS:-0} == 1 ]]; then
  if [[ -s $steps_file && -s $scratch/steps_before.txt ]]; then
    echo "the steps of the watchdog's tick over the rounds: wall time on its window thread"
    # Each line: runs total_ns name; the difference of the two tables.
    awk 'NR == FNR {runs[substr($0, index($0, $3))] = $1; ns[substr($0, index($0, $3))] = $2; next}
         {name = substr($0, index($0, $3)); r = $1 - runs[name]; t = $2 - ns[name]}
         name == "round" {rounds = r}
         {printf "%-34s %8d runs %9.1f us/run %9.1f us/tick\n", name, r, r ? t / r / 1000 : 0, rounds ? t / rounds / 1000 : 0}' \
      "$scratch/steps_before.txt" "$steps_file"
  else
    echo "no table of steps from the watchdog (tick_steps.txt)" >&2
  fi
fi
