/* Non-local jumps. setjmp keeps in env the stack pointer, the return
   address and the program page (PPAGE) of its caller, which may be paged
   (@far) code; longjmp goes back there, on either chip, as long as that
   caller has not returned. Locals of the caller changed after setjmp and
   not volatile have an unknown value after the jump, as C says. */
#ifndef _SETJMP_H
#define _SETJMP_H

typedef char jmp_buf[6];

int setjmp(jmp_buf env);
void longjmp(jmp_buf env, int val);

#endif
