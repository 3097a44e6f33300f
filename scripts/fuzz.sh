#!/usr/bin/env bash
# Runs each libFuzzer target briefly on its seed corpus, as many at a time as
# there are processors. Usage: scripts/fuzz.sh [seconds-per-target] [build-dir]
set -eu
cd "$(dirname "$0")/.."
secs=${1:-10}
dir=${2:-build-san}
bash scripts/sanitize-build.sh "$dir"
# One target: copies its seeds, runs it, prints its log's end when it fails.
run_one() {
  local f=$1 secs=$2 dir=$3 bin corpus name work
  read -r bin corpus < "$f"
  name=$(basename "$f" .txt)
  work=$(mktemp -d)
  if [ "$corpus" != - ] && [ -d "$corpus" ]; then cp -r "$corpus"/. "$work"/; fi
  if ASAN_OPTIONS=detect_leaks=0 "$bin" -max_total_time="$secs" -timeout=30 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$dir/fuzz/$name-" "$work" > "$dir/fuzz/$name.log" 2>&1; then
    echo "fuzz $name: ${secs}s clean"
    rm -rf "$work"
  else
    tail -n 60 "$dir/fuzz/$name.log"
    echo "fuzz target $name failed"
    rm -rf "$work"
    return 1
  fi
}
export -f run_one
shopt -s nullglob
targets=("$dir"/fuzz/*.txt)
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$secs" "$dir"
echo "fuzz: ${#targets[@]} targets ran clean"
