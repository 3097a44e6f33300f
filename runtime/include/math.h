/* Mathematical functions of the kit's C library, in IEEE 754 double
   precision (single precision under -f, where double is a float: the
   names below then stand for the library's single-precision functions).
   sqrt, fabs, floor, ceil, fmod, modf, frexp and ldexp are exact; the
   others are within one unit in the last place. The kit has no errno: a
   domain error gives a NaN, a range error an infinity (HUGE_VAL) or zero,
   as IEEE 754 has them. */
#ifndef _MATH_H
#define _MATH_H

#define HUGE_VAL (1e300 * 1e300)

#if __VRNL__ & 2
#define acos _facos
#define asin _fasin
#define atan _fatan
#define atan2 _fatan2
#define ceil _fceil
#define cos _fcos
#define cosh _fcosh
#define exp _fexp
#define fabs _ffabs
#define floor _ffloor
#define fmod _ffmod
#define frexp _ffrexp
#define ldexp _fldexp
#define log _flog
#define log10 _flog10
#define modf _fmodf
#define pow _fpow
#define sin _fsin
#define sinh _fsinh
#define sqrt _fsqrt
#define tan _ftan
#define tanh _ftanh
#endif

double acos(double x);
double asin(double x);
double atan(double x);
double atan2(double y, double x);
double ceil(double x);
double cos(double x);
double cosh(double x);
double exp(double x);
double fabs(double x);
double floor(double x);
double fmod(double x, double y);
double frexp(double x, int *exp);
double ldexp(double x, int exp);
double log(double x);
double log10(double x);
double modf(double x, double *ip);
double pow(double x, double y);
double sin(double x);
double sinh(double x);
double sqrt(double x);
double tan(double x);
double tanh(double x);

#endif
