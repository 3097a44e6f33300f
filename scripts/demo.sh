#!/usr/bin/env bash
# Builds the kit and runs it on the bundled example.
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=build
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_TESTS=OFF -DVT_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
bin=$dir/bin
echo "== the console programs of the kit"
for p in vtm12 vpm12 vgm12 vom12 vam12 vbind vdbconv vinsp; do
  if [ -x "$bin/$p" ]; then "$bin/$p" -vers 2>&1 || true; fi
done
