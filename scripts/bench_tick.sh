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
#   bash scripts/bench_tick.sh [seconds per round] [rounds] [exe ...]
# With NOTIFY=1 the watchdogs' settings also send notifications and a heartbeat
# every minute to a closed port of the loopback address (each refused at once),
# to price the tick with notifications set; the figure is the window thread's, the
# requests' own thread is not counted. An extra exe runs beside the others; a
# second copy of the watchdog would end at its start (one copy per session), so
# compare builds of it one at a time. The end stops the project's Wine prefix
# (wineserver -k): run it while no test runs.
set -uo pipefail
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
programs=("$bin/tick_floor.exe" "$bin/tick_floor_styled.exe" "$bin/RestartOrvanth.exe" "$@")
for exe in "${programs[@]}" "$bin/OrvanthStudio.exe"; do
  [[ -f $exe ]] || { echo "missing $exe: build the Windows preset first" >&2; exit 1; }
done

scratch=$(mktemp -d) || exit 1
cleanup() {
  [[ -n $scratch ]] && pkill -f "$scratch/" 2>/dev/null
  stop_wine_and_display
  rm -rf "$scratch"
}
trap cleanup EXIT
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
  printf '[Setting]\r\nStudio=Z:%s\r\nTime=%s\r\n' "${scratch//\//\\}\\OrvanthStudio.exe" "$restart_at" >"$folder/RestartOrvanth.ini"
  if [[ ${NOTIFY:-0} == 1 ]]; then
    printf '[Notify]\r\nUrl=http://127.0.0.1:9/e?k={event}\r\nHeartbeatUrl=http://127.0.0.1:9/beat\r\nHeartbeatMinutes=1\r\n' \
      >>"$folder/RestartOrvanth.ini"
  fi
  wine "$folder/$(basename "${programs[$i]}")" >/dev/null 2>&1 &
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
on_cpu_ns() {
  awk '{print $1}' "/proc/$1/schedstat" 2>/dev/null && return
  echo "process $1 ended during the run" >&2
  exit 1
}
declare -A per_tick
header="round"
for exe in "${programs[@]}"; do header+=$(printf ' %22s' "$(basename "$exe")"); done
echo "$header   (us per tick)"
for round in $(seq "$rounds"); do
  before=()
  for pid in "${pids[@]}"; do before+=("$(on_cpu_ns "$pid")") || exit 1; done
  sleep "$seconds"
  line=$(printf '%5d' "$round")
  for i in "${!pids[@]}"; do
    after=$(on_cpu_ns "${pids[$i]}") || exit 1
    us=$(((after - before[i]) / seconds / 1000))
    per_tick[$round,$i]=$us
    line+=$(printf ' %22d' "$us")
  done
  echo "$line"
done

# The median over the rounds of each program's cost and of its ratio to each floor.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
for i in "${!programs[@]}"; do
  name=$(basename "${programs[$i]}")
  cost=$(for round in $(seq "$rounds"); do echo "${per_tick[$round,$i]}"; done | median)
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
  printf 'median %-24s %6s us/tick%s\n' "$name" "$cost" "$ratios"
done
