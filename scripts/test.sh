#!/usr/bin/env bash
# The whole test suite: the portable code natively under ASan and UBSan, the
# fuzz targets for a bounded time, and the Windows build with its tests under
# Wine. Installs what is missing first. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$ROOT"

ensure_packages

summary_log=$(mktemp)
trap 'stop_wine_and_display; rm -f "$summary_log"' EXIT

status=0
run_suite() {
  local preset=$1
  log "building $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  log "testing $preset"
  local out rc=0
  out=$(mktemp)
  ctest --preset "$preset" 2>&1 | tee "$out" || rc=$?
  grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out" >>"$summary_log" || rc=1
  rm -f "$out"
  ((rc == 0)) || status=1
}

run_suite native
run_suite fuzz

start_virtual_display
prepare_wine_prefix
run_suite windows

# One closing line over all three suites.
awk '{ for (i = 1; i <= NF; i++) if ($i == "failed" && $(i+1) == "out") { failed += $(i-1); total += $(i+3) } }
     END { printf "%d passed, %d failed\n", total - failed, failed }' "$summary_log"
exit $status
