/* General functions of the kit's C library. exit ends the run on the
   simulated chip with the status given; abort ends it with status 134. */
#ifndef _STDLIB_H
#define _STDLIB_H

#ifndef _SIZE_T
#define _SIZE_T
typedef unsigned int size_t;
#endif
#ifndef NULL
#define NULL ((void *)0)
#endif

int abs(int v);
long labs(long v);
int atoi(const char *s);
void exit(int status);
void abort(void);

#endif
