#!/usr/bin/env bash
# Builds everything, optimised as a package is built (Release), and runs
# every test. Usage: scripts/test.sh [build-dir]
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=${1:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=ON -DVT_BENCH=ON >/dev/null
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" -j"$(nproc)" --output-on-failure --timeout 300
