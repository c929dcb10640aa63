#!/bin/sh
# wine-run.sh PROGRAM [ARG]... - runs a Windows program of a build folder
# under wine: the CMAKE_CROSSCOMPILING_EMULATOR of the Windows toolchains.
#
# The wine prefix is private to the build folder (the nearest folder above
# PROGRAM that holds CMakeCache.txt): wine-prefix/ in it, set up once, with
# the null graphics driver, so that no window opens and nothing of the
# user's own prefix is read or changed. WINEDEBUG=-all keeps wine's own
# notes off standard error, which tests compare.
#
# wine64 without a 32-bit wine starts a 32-bit program, fails and exits 0
# with no output; so a 32-bit program is refused here with status 126
# unless a 32-bit wine is installed.
set -eu
program=$1
case $program in
  /*) ;;
  *) program=$(pwd)/$program ;;
esac

if [ ! -f "$program" ]; then echo "wine-run: no program $program" >&2; exit 127; fi

build=$(dirname "$program")
while [ ! -f "$build/CMakeCache.txt" ]; do
  if [ "$build" = / ]; then echo "wine-run: no build folder above $program" >&2; exit 126; fi
  build=$(dirname "$build")
done

wine64=""
for w in wine64 /usr/lib/wine/wine64 /usr/lib64/wine/wine64 /opt/wine-stable/bin/wine64; do
  if command -v "$w" >/dev/null 2>&1; then wine64=$(command -v "$w"); break; fi
done
if [ -z "$wine64" ]; then echo "wine-run: wine64 not found" >&2; exit 126; fi

# The machine of the PE image: 0x8664 x86_64, 0x14c i386.
pe=$(od -An -t u4 -j 60 -N 4 "$program" | tr -d ' ')
machine=$(od -An -t x2 -j $((pe + 4)) -N 2 "$program" | tr -d ' ')
wine=$wine64
if [ "$machine" = 014c ]; then
  wine=""
  for w in /usr/lib/wine/wine /usr/lib/i386-linux-gnu/wine/wine /opt/wine-stable/bin/wine; do
    if [ -x "$w" ]; then wine=$w; break; fi
  done
  if [ -z "$wine" ]; then
    echo "wine-run: $program is a 32-bit program and no 32-bit wine is installed" >&2
    exit 126
  fi
fi

export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/.qznv-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.qznv-ready" ]; then
      "$wine64" wineboot --init >/dev/null 2>&1 || true
      "$wine64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      for server in "$(dirname "$wine64")/wineserver" "$(dirname "$wine64")/wineserver64"; do
        if [ -x "$server" ]; then "$server" -w; break; fi
      done
      touch "$WINEPREFIX/.qznv-ready"
    fi
  ) 9>"$build/wine-prefix.lock"
fi
shift
exec "$wine" "$program" "$@"
