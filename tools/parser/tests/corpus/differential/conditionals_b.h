/*
 * Defines B_MACRO before including conditionals_a.h; the guards end the mutual inclusion.
 */
#ifndef CONDITIONALS_B_H
#define CONDITIONALS_B_H
#define B_MACRO(x) [x]
#include "conditionals_a.h"
int from_b;
#endif
