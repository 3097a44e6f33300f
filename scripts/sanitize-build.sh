#!/usr/bin/env bash
# Builds, with clang, AddressSanitizer and UndefinedBehaviorSanitizer, the
# test programs whose tests run under the sanitizers and every libFuzzer
# target, into one build directory that scripts/sanitize.sh and
# scripts/fuzz.sh share. Usage: scripts/sanitize-build.sh [build-dir]
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh fuzz
dir=${1:-build-san}
flags="-O1 -gline-tables-only"
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="$flags" -DCMAKE_CXX_FLAGS_DEBUG="$flags" \
  -DVT_SANITIZE=ON -DVT_FUZZ=ON -DVT_TESTS=ON -DVT_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target vt_sanitized_tests vt_fuzzers
