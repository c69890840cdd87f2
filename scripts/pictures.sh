#!/usr/bin/env bash
# Takes the README's two pictures again, docs/window.png and docs/system-menu.png:
# RestartOrvanth with the stand-in studio beside it, and its system menu with
# the start-at-sign-in item checked, under Wine on a virtual display of its own
# in the project's Wine prefix. Wine's system menu has an item of Wine's own,
# "About Wine", that Windows' has not: it is cut out of the picture, with the
# separator above it, so that the menu shows as on Windows.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$ROOT"

ensure_packages
command -v import >/dev/null 2>&1 || { log "installing ImageMagick, to take and cut the pictures"; apt_install imagemagick; }
command -v xdotool >/dev/null 2>&1 || { log "installing xdotool, to open the system menu"; apt_install xdotool; }
log "building the Windows program"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target RestartOrvanth OrvanthStudio >/dev/null

run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
folder=""
cleanup() {
  # The Run value would start this copy at the prefix's next boot.
  wine reg delete "$run_key" /v RestartOrvanth /f >/dev/null 2>&1 || true
  stop_wine_and_display
  [[ -n $folder ]] && rm -rf "$folder"
}
trap cleanup EXIT

# Always a virtual display: the pictures hold nothing of the desktop around them.
unset DISPLAY
start_virtual_display
prepare_wine_prefix

target="$WINEPREFIX/drive_c/Program Files/Orvanth/OrvanthStudio.exe"
mkdir -p "$(dirname "$target")"
cp build/windows/bin/OrvanthStudio.exe "$target"
# A folder of its own, so that the settings and the log are the defaults and go
# with it.
folder="$WINEPREFIX/drive_c/RestartOrvanth"
rm -rf "$folder"
mkdir -p "$folder"
cp build/windows/bin/RestartOrvanth.exe "$folder/"
wine reg add "$run_key" /v RestartOrvanth /d '"C:\RestartOrvanth\RestartOrvanth.exe"' /f >/dev/null 2>&1

(cd "$folder" && exec wine 'C:\RestartOrvanth\RestartOrvanth.exe' </dev/null >/dev/null 2>&1) &
timeout 60 xdotool search --sync --name 'Перезапуск Orvanth' >/dev/null
timeout 60 xdotool search --sync --name 'Orvanth Studio' >/dev/null
sleep 3  # until both have painted

# The window stands at (77, 162) on Wine's virtual desktop, the stand-in to its right.
screen=$(mktemp --suffix=.png)
import -window root "$screen"
convert "$screen" -crop 780x215+68+72 +repage +dither -colors 64 PNG8:docs/window.png

# A click on the title bar's icon opens the system menu. The menu's separators
# stand at y = 314 (after Close) and 340 (after About Wine): rows 315 to 340 go.
xdotool mousemove 89 174 click 1
sleep 2
import -window root "$screen"
convert "$screen" \( -clone 0 -crop 420x173+57+142 +repage \) \( -clone 0 -crop 420x61+57+341 +repage \) -delete 0 \
  -append +repage +dither -colors 64 PNG8:docs/system-menu.png
rm -f "$screen"
log "took docs/window.png and docs/system-menu.png"
