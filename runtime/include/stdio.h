/* Character output of the kit's C library: every character goes to the
   serial port SCI0 (the simulator's standard output). */
#ifndef _STDIO_H
#define _STDIO_H

#include "_size_t.h"

#define EOF (-1)

int putchar(int c);
int puts(const char *s);
int printf(const char *format, ...);

#endif
