/* General functions of the kit's C library. exit ends the run on the
   simulated chip with the status given; abort ends it with status 134.
   The heap (malloc, calloc, realloc, free) lies between the end of the
   program's data and the stack's reserve (the link command file's
   __memory and __heapend); sbreak moves its end by a signed count and
   returns the end before, or a null pointer when the move would leave
   the heap's bounds. max and min are functions of the library (a macro
   of the same name defined before this header takes their place). */
#ifndef _STDLIB_H
#define _STDLIB_H

#include "_size_t.h"

typedef struct {
    int quot;
    int rem;
} div_t;
typedef struct {
    long quot;
    long rem;
} ldiv_t;

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 32767

void abort(void);
int abs(int i);
void *calloc(size_t n, size_t size);
div_t div(int num, int den);
void exit(int status);
void free(void *p);
long labs(long l);
ldiv_t ldiv(long num, long den);
void *malloc(size_t size);
#ifndef max
int max(int a, int b);
#endif
#ifndef min
int min(int a, int b);
#endif
int rand(void);
void *realloc(void *p, size_t size);
void *sbreak(int size);
void srand(unsigned int seed);

/* Conversions from text: out of range, strtol gives LONG_MAX or LONG_MIN,
   strtoul ULONG_MAX, strtod HUGE_VAL or 0 with its sign (there is no
   errno). Under -f a double is a single, and strtod and atof of that
   build round to single precision. */
#if __VRNL__ & 2
#define atof __atoff
#define strtod __strtodf
#endif
double atof(const char *s);
int atoi(const char *s);
long atol(const char *s);
double strtod(const char *nptr, char **endptr);
long strtol(const char *nptr, char **endptr, int base);
unsigned long strtoul(const char *nptr, char **endptr, int base);

#endif
