#!/usr/bin/env bash
# Interestingness test of creduce and cvise for a failure of the
# differential test (reduce.sh sets the variables). The candidate is
# interesting when
#   1. the host compiler takes it as C99 without a warning that hints at
#      undefined behaviour, and it runs to its end under the undefined-
#      behaviour and address checks, and prints the same with its locals
#      starting as zeros and as a pattern (its int is 32 bits: a check of
#      the reduction, not a proof for 16 bits);
#   2. with DT_AVR=1, avr-gcc at -O0 and -O1 agree on it (16-bit int: an
#      overflow the reduction made shows up as a difference);
#   3. vtdifftest still gives a failure whose signature starts with DT_WANT.
# DT_FILE: the candidate's name; DT_INCLUDE: the platform header's folder;
# DT_VTDIFFTEST: the runner; DT_OPTIONS: more runner options (-r).
set -u
file=$DT_FILE
gcc -std=c99 -pedantic-errors -O1 -Wall -Wextra -Werror=uninitialized -Werror=maybe-uninitialized \
    -Werror=return-type -Werror=implicit-function-declaration -Werror=implicit-int -Werror=int-conversion \
    -Werror=sequence-point -Werror=array-bounds -Werror=div-by-zero -Werror=shift-count-overflow \
    -Werror=shift-count-negative -Werror=shift-negative-value -Werror=init-self \
    -Werror=aggressive-loop-optimizations -Werror=int-to-pointer-cast -Werror=pointer-to-int-cast \
    -Werror=format -Werror=stringop-overflow -Werror=free-nonheap-object -Werror=return-local-addr \
    -Werror=dangling-pointer -Werror=old-style-declaration -Werror=missing-parameter-type \
    -I"$DT_INCLUDE" -fsanitize=undefined,address -fno-sanitize-recover=all \
    -o host.exe "$file" > host.log 2>&1 || exit 1
ASAN_OPTIONS=detect_leaks=0 timeout 10 ./host.exe > host.out 2>&1 || exit 1
grep -q '^checksum = ' host.out || exit 1
# A read of a local never written (which the checks above miss) shows up as
# a difference between locals that start as zeros and as a pattern.
for init in zero pattern; do
  gcc -std=c99 -O1 -w -I"$DT_INCLUDE" -ftrivial-auto-var-init=$init -o init_$init.exe "$file" > /dev/null 2>&1 || exit 1
  timeout 10 ./init_$init.exe > init_$init.out 2>&1 || exit 1
done
cmp -s init_zero.out init_pattern.out || exit 1
if [ "${DT_AVR:-0}" = 1 ]; then
  for o in O0 O1; do
    avr-gcc -mmcu=atmega1284p -$o -w -DDT_PLATFORM_BEGIN=dt_avr_begin -DDT_PLATFORM_END=dt_avr_end \
      -I"$DT_INCLUDE" -o avr_$o.elf "$file" "$DT_INCLUDE/../avr_platform.c" > /dev/null 2>&1 || exit 1
    timeout 20 simavr -m atmega1284p avr_$o.elf 2>&1 >/dev/null | grep -a 'checksum' > avr_$o.out || exit 1
  done
  cmp -s avr_O0.out avr_O1.out || exit 1
fi
# shellcheck disable=SC2086
exec "$DT_VTDIFFTEST" --file "$file" --want "$DT_WANT" --work "$PWD/dtwork" --known - ${DT_OPTIONS:-} > /dev/null 2>&1
