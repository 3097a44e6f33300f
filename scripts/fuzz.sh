#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly on its seed corpus.
# Usage: scripts/fuzz.sh [seconds-per-target]
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh fuzz
secs=${1:-10}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVT_FUZZ=ON -DVT_TESTS=OFF -DVT_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target vt_fuzzers
shopt -s nullglob
n=0
for f in "$dir"/fuzz/*.txt; do
  read -r bin corpus < "$f"
  name=$(basename "$f" .txt)
  work=$(mktemp -d)
  if [ "$corpus" != - ] && [ -d "$corpus" ]; then cp -r "$corpus"/. "$work"/; fi
  echo "fuzz $name for ${secs}s"
  ASAN_OPTIONS=detect_leaks=0 "$bin" -max_total_time="$secs" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$dir/fuzz/$name-" "$work" > "$dir/fuzz/$name.log" 2>&1 || {
      tail -n 60 "$dir/fuzz/$name.log"; echo "fuzz target $name failed"; exit 1; }
  rm -rf "$work"
  n=$((n + 1))
done
echo "fuzz: $n targets ran clean"
