#!/usr/bin/env bash
# Runs the tests labelled "sanitize" (the unit tests of every reader,
# parser, the kernel and the pod library; the whole-corpus suites run in the
# normal build) built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: scripts/sanitize.sh [build-dir]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-san}
bash scripts/sanitize-build.sh "$dir"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$dir" -L sanitize -j"$(nproc)" --output-on-failure --timeout 600
