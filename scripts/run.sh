#!/usr/bin/env bash
# Builds RestartOrvanth.exe if needed and runs it under Wine, in the project's
# own Wine prefix, on your display or, where there is none, on a virtual one.
# So that you can watch it at work, the project's stand-in studio program is put
# at the default target path inside that prefix when nothing is there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$ROOT"

ensure_packages
log "building the Windows program"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target RestartOrvanth OrvanthStudio >/dev/null

started_display=""
if [[ -z ${DISPLAY:-} ]] || ! xdpyinfo >/dev/null 2>&1; then
  start_virtual_display
  started_display=yes
  log "no display to show the window on: started a virtual one, Xvfb $DISPLAY (see it with: import -display $DISPLAY -window root shot.png)"
fi
trap stop_wine_and_display EXIT
trap 'exit 130' INT TERM

prepare_wine_prefix

target="$WINEPREFIX/drive_c/Program Files/Orvanth/OrvanthStudio.exe"
if [[ ! -e $target ]]; then
  mkdir -p "$(dirname "$target")"
  cp build/windows/bin/OrvanthStudio.exe "$target"
  log "put the stand-in studio program at C:\\Program Files\\Orvanth\\OrvanthStudio.exe in $WINEPREFIX"
fi

log "running build/windows/bin/RestartOrvanth.exe; its settings are in build/windows/bin/RestartOrvanth.ini"
[[ -n $started_display ]] && log "close it with Ctrl+C"
wine build/windows/bin/RestartOrvanth.exe
