#!/usr/bin/env bash
# What one watchdog tick costs under Wine, against the floor of a bare program
# with a window and four controls that reads the clock and looks for the studio's
# window once a second. Each program runs beside the stand-in studio; the CPU
# time that it and the wineserver spend (the kernel's schedstat, in nanoseconds)
# over a steady minute is divided by the ticks in it. Run by hand after the
# Windows build: bash scripts/bench_tick.sh [seconds] [exe ...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$ROOT" || exit 1
seconds=${1:-60}
shift || true
bin="$ROOT/build/windows/bin"
programs=("$bin/tick_floor.exe" "$bin/RestartOrvanth.exe" "$@")

trap stop_wine_and_display EXIT
start_virtual_display && prepare_wine_prefix || exit 1

on_cpu_ns() { awk '{print $1}' "/proc/$1/schedstat" 2>/dev/null || echo 0; }
# The Linux process of the program copied into this run's scratch folder (other
# Wine programs may run under the same name).
wine_pid() { pgrep -f "${scratch##*/}.run.$1" | head -n 1; }

scratch=$(mktemp -d)
cp "$bin/OrvanthStudio.exe" "$scratch/"
wine "$scratch/OrvanthStudio.exe" >/dev/null 2>&1 &
sleep 3
# This prefix's wineserver: other prefixes may have servers of their own.
server=""
for candidate in $(pgrep wineserver); do
  if tr '\0' '\n' <"/proc/$candidate/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then server=$candidate; fi
done
for exe in "${programs[@]}"; do
  name=$(basename "$exe")
  copy="$scratch/run/$name"
  mkdir -p "$scratch/run"
  cp "$exe" "$copy"
  # The program's settings point at the stand-in, which runs already.
  printf '[Setting]\r\nStudio=Z:%s\r\nTime=0:00:00\r\n' "${scratch//\//\\}\\OrvanthStudio.exe" >"$scratch/run/RestartOrvanth.ini"
  wine "$copy" >/dev/null 2>&1 &
  sleep 5
  pid=$(wine_pid "$name")
  a=$(on_cpu_ns "$pid"); s=$(on_cpu_ns "$server")
  sleep "$seconds"
  b=$(on_cpu_ns "$pid"); t=$(on_cpu_ns "$server")
  kill "$pid" 2>/dev/null
  sleep 1
  printf '%-48s program %6d us/tick  wineserver %6d us/tick  together %6d us/tick\n' "${exe#$ROOT/}" \
    $(((b - a) / seconds / 1000)) $(((t - s) / seconds / 1000)) $(((b - a + t - s) / seconds / 1000))
done
rm -rf "$scratch"
