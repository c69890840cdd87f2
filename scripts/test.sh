#!/usr/bin/env bash
# The whole test suite: the portable code natively under ASan and UBSan, the
# fuzz targets for a bounded time, and the Windows build with its tests under
# Wine. Installs what is missing first. Every suite runs even when an earlier
# one fails; the exit status is non-zero when any of them failed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$ROOT" || exit 1

ensure_packages || exit 1
trap stop_wine_and_display EXIT

declare -a results=()
status=0
# Builds and tests one preset; the verdict is ctest's exit status.
run_suite() {
  local preset=$1 rc=0
  log "building $preset"
  local -a cache=()
  mapfile -t cache < <(compiler_cache_flags)
  if cmake --preset "$preset" "${cache[@]}" >/dev/null && cmake --build --preset "$preset" -j "$(nproc)"; then
    log "testing $preset"
    ctest --preset "$preset" || rc=$?
  else
    rc=1
    log "the $preset build failed"
  fi
  if ((rc == 0)); then results+=("$preset: passed"); else results+=("$preset: FAILED"); status=1; fi
}

run_suite native
run_suite fuzz
if start_virtual_display && prepare_wine_prefix; then
  run_suite windows
else
  results+=("windows: FAILED (no virtual display or Wine prefix)")
  status=1
fi

log "results"
printf '  %s\n' "${results[@]}" >&2
exit $status
