#!/usr/bin/env bash
# Runs the tests labelled "sanitize" (the unit tests of every reader and
# parser, the kernel, the target layer and the pod library) built with
# AddressSanitizer and UndefinedBehaviorSanitizer. The shards of the tests
# that go over whole corpora of programs ("Shard/...") run in the normal
# build only. Objects of one unit that another unit reads while the program
# or a library starts are reported (initialisation order).
# Usage: scripts/sanitize.sh [build-dir]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-san}
bash scripts/sanitize-build.sh "$dir"
ASAN_OPTIONS=detect_leaks=0:check_initialization_order=1:strict_init_order=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$dir" -L sanitize -E '^Shard/' -j"$(nproc)" --output-on-failure --timeout 600
