#!/usr/bin/env bash
# The random-program differential test: csmith programs built six ways by
# the kit and compared (tests/difftest/README.md).
# Usage: scripts/difftest.sh [N] [vtdifftest options...]
#   N programs (default 50) from a fresh seed, or from VT_DIFFTEST_SEED;
#   -r adds the avr reference, -s SEED pins the first seed.
set -eu
cd "$(dirname "$0")/.."
count=${1:-50}
shift || true
deps=difftest
for a in "$@"; do [ "$a" = -r ] && deps=reference; done
bash scripts/deps.sh "$deps"
dir=build
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=ON -DVT_BENCH=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target vtdifftest
"$dir/difftest/vtdifftest" -n "$count" -j "$(nproc)" "$@"
