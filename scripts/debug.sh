#!/usr/bin/env bash
# Builds the kit, compiles the example with debug information and starts the
# debugger kivdebug on it. Without a display (no DISPLAY or WAYLAND_DISPLAY)
# it runs offscreen with a short command file and prints the session.
# With -x the example is built for the HCS12X and debugged on the HCS12X's
# chip model (9S12XX512), which the simulated pod then puts behind itself.
# Usage: scripts/debug.sh [-x] [kivdebug switches...]
set -eu
processor=+hcs12 linkfile=hcs12.lkf chip=DP256
if [ "${1:-}" = "-x" ]; then
  processor=+s12x linkfile=hcs12x.lkf chip=9S12XX512
  shift
fi
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=build
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
bin=$dir/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/vtm12" $processor +debug -iruntime/include -co"$work" examples/hello/hello.c
"$bin/vbind" -o "$work/hello.h12" -m"$work/hello.map" "$dir/lib/$linkfile" "$work/hello.o"
# The debugger's settings for this run only: the chip model (the simulated
# pod's chip: the plain HCS12 for the DP256, the HCS12X for the 9S12XX512),
# and the example is programmed into its flash.
export KIVDEBUG_HOME="$work/settings"
mkdir -p "$KIVDEBUG_HOME"
printf '[TARGET]\nCHIP=%s\nEXECMODE=BGNDSTEP\n' "$chip" > "$KIVDEBUG_HOME/KIVDEBUG.INI"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  printf '[OPTIONS]\nAUTOCMD=YES\n' >> "$KIVDEBUG_HOME/KIVDEBUG.INI"
  printf 'output %s/session.out\nregs\nx 6*7\nquit\n' "$work" > "$work/session.cmd"
  echo "== kivdebug offscreen on the example (no display)"
  QT_QPA_PLATFORM=offscreen "$bin/kivdebug" -b -i "$work/session.cmd" "$@" "$work/hello.h12"
  cat "$work/session.out"
else
  echo "== kivdebug on the example"
  "$bin/kivdebug" "$@" "$work/hello.h12"
fi
