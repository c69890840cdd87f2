#!/usr/bin/env bash
# Builds RestartOrvanth.exe if needed and runs it under Wine, in the project's
# own Wine prefix, on your display or, where there is none, on a virtual one.
# So that you can watch it at work, the project's stand-in studio program is put
# at the default target path inside that prefix when nothing is there, and the
# activity log's new lines are printed here as they come. On a virtual display
# a picture of the screen is kept current in build/screen.png.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$ROOT"

ensure_packages
log "building the Windows program"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target RestartOrvanth OrvanthStudio >/dev/null

declare -a helpers=()
stop_helpers() {
  local pid
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_wine_and_display
}
trap stop_helpers EXIT
trap 'exit 130' INT TERM

started_display=""
if [[ -z ${DISPLAY:-} ]] || ! xdpyinfo >/dev/null 2>&1; then
  command -v import >/dev/null 2>&1 || {
    log "installing ImageMagick, for the pictures of the virtual screen"
    apt_install imagemagick
  }
  start_virtual_display
  started_display=yes
fi

prepare_wine_prefix

target="$WINEPREFIX/drive_c/Program Files/Orvanth/OrvanthStudio.exe"
if [[ ! -e $target ]]; then
  mkdir -p "$(dirname "$target")"
  cp build/windows/bin/OrvanthStudio.exe "$target"
  log "put the stand-in studio program at C:\\Program Files\\Orvanth\\OrvanthStudio.exe in $WINEPREFIX"
fi

if [[ -n $started_display ]]; then
  screen=$ROOT/build/screen.png
  log "no display to show the window on: started a virtual one, Xvfb $DISPLAY"
  log "a picture of its screen is kept in $screen, taken every 5 seconds"
  (while sleep 5; do import -display "$DISPLAY" -window root "$screen.tmp.png" 2>/dev/null && mv "$screen.tmp.png" "$screen"; done) &
  helpers+=($!)
fi

logfile=build/windows/bin/RestartOrvanth.log
touch "$logfile"
log "what the watchdog does, from $logfile:"
tail -n 0 -F "$logfile" 2>/dev/null &
helpers+=($!)

log "running build/windows/bin/RestartOrvanth.exe; its settings are in build/windows/bin/RestartOrvanth.ini"
[[ -n $started_display ]] && log "close it with Ctrl+C"
wine build/windows/bin/RestartOrvanth.exe
