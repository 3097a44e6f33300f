/* Conditionals, #if arithmetic and nested includes. */
#include "conditionals_a.h"
/* Each conditional group keeps one declaration or none, so the surviving names show how its
   condition was judged; LEVEL is 3 until undefined near the end. */
#define LEVEL 3
#if LEVEL > 2 && defined(LEVEL) && !defined(NOTHING)
int level_high;
#elif LEVEL > 1
int level_mid;
#else
int level_low;
#endif
#if (LEVEL * 4 + 1) % 5 == 3 ? 1 : 0
int arithmetic_ok;
#endif
#if 0
#error never
#if 1
int nested_skipped;
#endif
#else
int else_taken;
#endif
#ifdef LEVEL
int ifdef_taken;
#endif
#ifndef LEVEL
int ifndef_taken;
#endif
#if -1 < 0 && (0x10 >> 2) == 4 && (~0 & 0xF) == 15 && 7 / 2 == 3 && -7 % 3 == -1
int signed_arithmetic;
#endif
#if 1 || (1 / 0)
int short_circuit;
#endif
#define EMPTY
#define CAT(a, b) a ## b
#define XCAT(a, b) CAT(a, b)
/* XCAT expands LEVEL before CAT pastes, giving value_3; CAT alone would give value_LEVEL. */
int XCAT(value_, LEVEL) = EMPTY 1;
#undef LEVEL
#ifdef LEVEL
int undef_failed;
#endif
A_MACRO B_MACRO
