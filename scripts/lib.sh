# Shared by the run and test commands: installing what a fresh Debian machine
# lacks, a virtual X display, and the project-local Wine prefix.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="$ROOT/build/wine-prefix"
export WINEDEBUG=-all
# No Mono or Gecko installers: the program needs neither, and they would be downloaded.
export WINEDLLOVERRIDES="mscoree,mshtml="

log() { printf '== %s\n' "$*" >&2; }

# The compilers run through ccache, with paths taken relative to the clone's
# root, so that a fresh clone on the same machine compiles only what changed.
export CCACHE_BASEDIR="$ROOT"
compiler_cache_flags() {
  command -v ccache >/dev/null 2>&1 || return 0
  printf '%s\n' -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
}

# Installs Debian packages, as root or through sudo.
apt_install() {
  local sudo=""
  [[ $(id -u) == 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# Installs the Debian packages whose marker file or command is missing.
ensure_packages() {
  local -a want=(
    "cmake:cmake"
    "g++:g++"
    "make:make"
    "/usr/src/googletest/CMakeLists.txt:googletest"
    "/usr/include/gtest/gtest.h:libgtest-dev"
    "/usr/include/gmock/gmock.h:libgmock-dev"
    "clang++:clang"
    "x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix"
    "x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64"
    "wine:wine"
    "/usr/lib/wine/wine64:wine64"
    "/usr/share/wine/fonts/marlett.ttf:fonts-wine"
    "Xvfb:xvfb"
    "xdpyinfo:x11-utils"
    "chattr:e2fsprogs"
    "ccache:ccache"
    "/usr/share/i18n/locales/ru_RU:locales"
    # The metrics' checks and their run against the real engine (tests/prometheus/).
    "promtool:prometheus"
    "prometheus-node-exporter:prometheus-node-exporter"
  )
  local -a missing=()
  local entry marker package
  for entry in "${want[@]}"; do
    marker=${entry%%:*}
    package=${entry#*:}
    if [[ $marker == /* ]]; then [[ -e $marker ]] && continue
    else command -v "$marker" >/dev/null 2>&1 && continue
    fi
    missing+=("$package")
  done
  if ((${#missing[@]})); then
    log "installing ${missing[*]}"
    apt_install "${missing[@]}"
  fi
  ensure_fuzzer_runtime
  ensure_russian_locale
}

# A test runs the program under the Russian locale (LC_ALL=ru_RU.UTF-8). Wine
# takes its Windows locale from that name either way, but names files in UTF-8
# only where the Linux locale exists.
ensure_russian_locale() {
  locale -a 2>/dev/null | grep -qix 'ru_RU.utf8' && return 0
  log "generating the ru_RU.UTF-8 locale"
  local sudo=""
  [[ $(id -u) == 0 ]] || sudo=sudo
  $sudo localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
}

# libFuzzer's runtime comes in a package named for the installed clang's major
# version; whether it is there is best told by linking a fuzz target.
fuzzer_links() {
  local dir
  dir=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$dir/f.cpp"
  clang++ -fsanitize=fuzzer "$dir/f.cpp" -o "$dir/f" >/dev/null 2>&1
  local rc=$?
  rm -rf "$dir"
  return $rc
}

ensure_fuzzer_runtime() {
  fuzzer_links && return 0
  local major
  major=$(clang++ -dumpversion | cut -d. -f1)
  log "installing libFuzzer for clang $major"
  apt_install "libclang-rt-$major-dev"
  fuzzer_links || { echo "clang $major cannot link a libFuzzer target" >&2; return 1; }
}

XVFB_PID=""
# Starts Xvfb on a display number that the server picks itself and reports
# (-displayfd), and exports DISPLAY.
start_virtual_display() {
  local fifo n=""
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  # The server writes the number once it accepts connections; it stops early on failure.
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  if [[ -z $n ]] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
}

# Builds the Wine prefix on first use (about 10 s) and keeps a wineserver running
# so that each Windows program starts quickly.
prepare_wine_prefix() {
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    log "creating the Wine prefix in $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # The registry files appear once the wineserver has written them, at its exit.
    if ! wineboot -i >/dev/null 2>&1 || ! wineserver -w || [[ ! -f $WINEPREFIX/system.reg ]]; then
      echo "wineboot could not create the Wine prefix in $WINEPREFIX" >&2
      rm -rf "$WINEPREFIX"
      return 1
    fi
    # A virtual desktop stands in for a window manager: without one, a closed
    # message box can stall its program for a moment.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wineserver -w
  fi
  install_symbol_font
  wineserver -p
  # The first Wine program of a session starts Wine's services and the desktop
  # window, which live on and keep the output of whoever started them open.
  # Start them here, with their output going nowhere, so that later programs
  # (and ctest, which reads their output to the end) never wait for them.
  wine explorer.exe /desktop=Default,1024x768 </dev/null >/dev/null 2>&1 &
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

# Wine draws the caption buttons, the menus' check marks and the scroll arrows
# with the Marlett font. Debian's Wine 8 looks for its own fonts under its data
# folder at Z:\usr\share\wine\../fonts, which is not where fonts-wine puts
# them (/usr/share/wine/fonts): without this the title bar's buttons show
# Marlett's letters in another font ("0 1 r"). Fonts in the prefix's
# windows\Fonts are always loaded, so the font goes there, in a new prefix and in
# one made before this step.
install_symbol_font() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  [[ -f $fonts/marlett.ttf ]] && return 0
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
}

# Ends the wineserver (and with it every Wine process) and the virtual display.
stop_wine_and_display() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [[ -n $XVFB_PID ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
