#!/usr/bin/env bash
# Takes the README's three pictures again, docs/window.png, docs/system-menu.png
# and docs/state.png: RestartOrvanth with the stand-in studio beside it, its
# system menu with the start-at-sign-in item checked, and the state box over a
# week of log written here in the program's own lines, under Wine on a virtual
# display of its own in the project's Wine prefix. Wine's system menu has an item of Wine's own,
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

# A week of the log, as the program writes it, for the state box: daily restarts
# at midnight (the default restart time), a button's, a crash and a hung studio,
# and the watchdog closed an hour ago.
studio='C:\Program Files\Orvanth\OrvanthStudio.exe'
launch="Launching $studio in "'C:\Program Files\Orvanth\'
line() { printf '%s  %s\r\n' "$(date -d "$1" '+%Y-%m-%d %H:%M:%S')" "$2"; }
later() { date -d "@$(($(date -d "$1" +%s) + $2))" '+%Y-%m-%d %H:%M:%S'; }
day() { date -d "today -$1 days" '+%Y-%m-%d'; }
restart() {  # the day's restart at $1 with its cause line $2, the new process $3 found 10 s later
  line "$1" "$2"
  line "$1" "$launch"
  line "$(later "$1" 10)" "Studio window found: process $3, 10 s after the launch"
}
{
  line "$(day 6) 08:12:40" "RestartOrvanth 1.3.0 started; settings file C:\RestartOrvanth\RestartOrvanth.ini"
  line "$(day 6) 08:12:41" "Studio window found: process 3312"
  restart "$(day 5) 00:00:00" "Daily restart: ended the studio's process 3312" 2280
  restart "$(day 4) 00:00:00" "Daily restart: ended the studio's process 2280" 4416
  line "$(day 3) 14:31:07" "$launch, after the studio's window was gone"
  line "$(day 3) 14:31:17" "Studio window found: process 5120, 10 s after the launch"
  restart "$(day 2) 00:00:00" "Daily restart: ended the studio's process 5120" 1876
  restart "$(day 2) 11:05:00" "Restart asked for with the button: ended the studio's process 1876" 2904
  restart "$(day 1) 00:00:00" "Daily restart: ended the studio's process 2904" 6020
  line "$(day 1) 03:17:52" "The studio has not answered for 61 s: ending process 6020"
  line "$(day 1) 03:17:53" "$launch, after the studio hung"
  line "$(day 1) 03:18:05" "Studio window found: process 4120, 12 s after the launch"
  restart "$(day 0) 00:00:00" "Daily restart: ended the studio's process 4120" 7208
  line "-1 hour" "Ended: the window was closed"
} >"$folder/RestartOrvanth.log"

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
convert "$screen" \( -clone 0 -crop 480x173+57+142 +repage \) \( -clone 0 -crop 480x130+57+341 +repage \) -delete 0 \
  -append +repage +dither -colors 64 PNG8:docs/system-menu.png

# "Состояние…", the menu's second item of the program's own, opens the state box.
xdotool mousemove 150 370 click 1
box=$(timeout 60 xdotool search --sync --onlyvisible --name '^RestartOrvanth$' | head -n 1)
sleep 2
import -window "$box" +dither -colors 64 PNG8:docs/state.png
rm -f "$screen"
log "took docs/window.png, docs/system-menu.png and docs/state.png"
