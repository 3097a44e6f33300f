/* Character and formatted input and output of the kit's C library: every
   character goes out and comes in through the serial port SCI0 (the
   simulator's standard output and standard input). getchar returns EOF
   once the input has ended (a break on the line). */
#ifndef _STDIO_H
#define _STDIO_H

#include "_size_t.h"

#define EOF (-1)

/* Under -f a double is a single: the formatted functions of that build
   take and store singles where a double is passed or pointed to. */
#if __VRNL__ & 2
#define printf __printff
#define sprintf __sprintff
#define scanf __scanff
#define sscanf __sscanff
#endif

int getchar(void);
/* UNSAFE: gets cannot know the size of s, and a line longer than the
   array overruns it. It is kept because the library's help names it;
   read with getchar and a limit instead. */
char *gets(char *s);
int putchar(int c);
int puts(const char *s);
int printf(const char *format, ...);
int sprintf(char *s, const char *format, ...);
int scanf(const char *format, ...);
int sscanf(const char *s, const char *format, ...);

#endif
