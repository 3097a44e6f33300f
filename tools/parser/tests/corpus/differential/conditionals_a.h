/*
 * Defines A_MACRO after including conditionals_b.h, whose include back the guard makes empty.
 */
#ifndef CONDITIONALS_A_H
#define CONDITIONALS_A_H
#include "conditionals_b.h"
#define A_MACRO from_a B_MACRO
#endif
