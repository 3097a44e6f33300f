#!/usr/bin/env bash
# Reduces the program of a differential-test failure to a small one with the
# same failure signature, with cvise (or creduce).
# Usage: tests/difftest/reduce/reduce.sh PROGRAM.c "SIGNATURE PREFIX" [-r] [--avr]
#   -r     the failure is the avr reference's ("reference differs")
#   --avr  also keep avr-gcc -O0 and -O1 agreeing on every candidate
# The reduced program replaces a copy, PROGRAM.reduced.c, beside the original.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
program=$(realpath "$1")
want=$2
shift 2
export DT_OPTIONS="" DT_AVR=0
for a in "$@"; do
  case $a in
    -r) DT_OPTIONS="-r" ;;
    --avr) DT_AVR=1 ;;
    *) echo "reduce.sh: unknown option $a" >&2; exit 2 ;;
  esac
done
export DT_WANT=$want DT_INCLUDE=$here/../include DT_VTDIFFTEST=${VTDIFFTEST:-$root/build/difftest/vtdifftest}
out=${program%.c}.reduced.c
cp "$program" "$out"
export DT_FILE=$(basename "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$out" "$work/"
(cd "$work" && bash "$here/interesting.sh") || { echo "reduce.sh: the program is not interesting to begin with" >&2; exit 1; }
reducer=$(command -v cvise || command -v creduce)
cd "$(dirname "$out")"
"$reducer" --n "${DT_JOBS:-4}" "$here/interesting.sh" "$DT_FILE"
