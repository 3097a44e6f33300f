/* General functions of the kit's C library. exit ends the run on the
   simulated chip with the status given; abort ends it with status 134. */
#ifndef _STDLIB_H
#define _STDLIB_H

#include "_size_t.h"

int abs(int v);
long labs(long v);
int atoi(const char *s);
void exit(int status);
void abort(void);

/* Conversions from text: out of range, strtol gives LONG_MAX or LONG_MIN,
   strtoul ULONG_MAX, strtod HUGE_VAL or 0 with its sign (there is no
   errno). Under -f a double is a single, and strtod and atof of that
   build round to single precision. */
#if __VRNL__ & 2
#define atof __atoff
#define strtod __strtodf
#endif
double atof(const char *s);
long atol(const char *s);
double strtod(const char *nptr, char **endptr);
long strtol(const char *nptr, char **endptr, int base);
unsigned long strtoul(const char *nptr, char **endptr, int base);

#endif
