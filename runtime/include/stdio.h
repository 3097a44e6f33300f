/* Character output of the kit's C library: every character goes to the
   serial port SCI0 (the simulator's standard output). */
#ifndef _STDIO_H
#define _STDIO_H

#ifndef _SIZE_T
#define _SIZE_T
typedef unsigned int size_t;
#endif
#ifndef NULL
#define NULL ((void *)0)
#endif

#define EOF (-1)

int putchar(int c);
int puts(const char *s);
int printf(const char *format, ...);

#endif
