#!/usr/bin/env bash
# Compares the optimiser's output of two builds on a corpus of inputs: a
# change meant only to make vom12 faster must leave every output as it was.
#
#   tools/optim/tests/same_output.sh OLD_VOM12 BUILD_DIR [C_DIR...]
#
# The inputs are made with BUILD_DIR's compiler as the driver makes them for
# the optimiser (vtm12 -s with a stand-in vom12 that passes its input on;
# the code generator writes other code under -no), for the HCS12 and the
# HCS12X, with and without +debug, whose frame and location records the
# optimiser keeps up to date: every end-to-end test program, the parser's corpus, the C
# files of each C_DIR (say the programs a vtdifftest --keep run leaves in its
# work directory),
# and besides them the text fuzz corpus and the benchmark's blocks (when
# BUILD_DIR has the benchmark). Each goes through OLD_VOM12 and through
# BUILD_DIR/bin/vom12, with and without -c; the script prints the inputs
# whose outputs differ and exits 1 when there is one.
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 OLD_VOM12 BUILD_DIR [C_DIR...]" >&2
    exit 2
fi
old=$(realpath "$1")
build=$(realpath "$2")
shift 2
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
new="$build/bin/vom12"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/tmp" "$work/kit"

# The driver beside the compiler's passes and a vom12 that hands on what the
# code generator wrote.
cp "$build/bin/vtm12" "$build/bin/vtm12.vtf" "$work/kit/"
for pass in vpm12 vgm12; do ln -s "$build/bin/$pass" "$work/kit/$pass"; done
cat > "$work/kit/vom12" <<'PASS'
#!/bin/sh
out=
while [ $# -gt 1 ]; do
    case $1 in -o) out=$2; shift ;; esac
    shift
done
cp "$1" "$out"
PASS
chmod +x "$work/kit/vom12"

c_files() {
    find "$source_dir/tests/e2e/programs" "$source_dir/tools/parser/tests/corpus" -name '*.c'
    for dir in "$@"; do find "$dir" -name '*.c'; done
}

count=0
while IFS= read -r file; do
    count=$((count + 1))
    for build_kind in +hcs12 +s12x "+hcs12 +debug" "+s12x +debug"; do
        name="$work/in/$count-$(basename "$file" .c)$(echo "${build_kind//+/}" | tr ' ' '-')"
        rm -f "$work/tmp"/*
        cp "$file" "$work/tmp/p.c"
        # shellcheck disable=SC2086 # the build's options are words of their own
        if (cd "$work/tmp" && "$work/kit/vtm12" -s $build_kind -i"$source_dir/runtime/include" \
                -i"$(dirname "$file")" -i"$source_dir/tests/difftest/include" -t"$work/tmp" p.c > /dev/null 2>&1) && [ -f "$work/tmp/p.s" ]; then
            mv "$work/tmp/p.s" "$name.s"
        fi
    done
done < <(c_files "$@")
cp "$source_dir/tools/optim/fuzz/text_corpus"/* "$work/in/"
if [ -x "$build/bench/vom12_bench" ]; then
    "$build/bench/vom12_bench" --write-blocks="$work/in" || echo "the benchmark's blocks were not written" >&2
fi

inputs=0
differ=0
for input in "$work/in"/*; do
    inputs=$((inputs + 1))
    for option in "" "-c"; do
        "$old" $option -o "$work/old" "$input" > "$work/old.log" 2>&1
        old_status=$?
        "$new" $option -o "$work/new" "$input" > "$work/new.log" 2>&1
        new_status=$?
        if [ $old_status != $new_status ] || ! cmp -s "$work/old.log" "$work/new.log" ||
            { [ $old_status = 0 ] && ! cmp -s "$work/old" "$work/new"; }; then
            echo "differs: $(basename "$input") $option"
            differ=$((differ + 1))
        fi
        rm -f "$work/old" "$work/new"
    done
done
echo "$inputs inputs, $differ outputs differ"
[ $differ = 0 ]
