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

#endif
