#!/usr/bin/env bash
# Builds the kit and runs it on the bundled example.
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=build
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF >/dev/null
# The compiler, the linker, the simulator and the target's run-time library:
# what the example needs (scripts/test.sh builds everything).
cmake --build "$dir" -j"$(nproc)" --target vtm12 vpm12 vgm12 vom12 vam12 vbind vsim vtruntime
bin=$dir/bin
echo "== the example program, compiled, linked and run on the simulated HCS12"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set -x
"$bin/vtm12" +hcs12 -iruntime/include -co"$work" examples/hello/hello.c
"$bin/vbind" -o "$work/hello.h12" -m"$work/hello.map" "$dir/lib/hcs12.lkf" "$work/hello.o"
set +x
status=0
"$bin/vsim" -n -c100000000 "$work/hello.h12" 2>&1 || status=$?
echo "exit status: $status"
