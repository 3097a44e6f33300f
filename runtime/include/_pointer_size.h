/* _POINTER_LONG is 1 when a pointer to an object may take 4 bytes (objects
   far by the memory model), else 0. Under -sa (__VRNL__ has 0xA0) #if knows
   no sizeof, and 4 bytes are assumed. */
#ifndef _POINTER_SIZE_H
#define _POINTER_SIZE_H

#if (__VRNL__ & 0xA0) == 0xA0
#define _POINTER_LONG 1
#elif sizeof(void *) == 4
#define _POINTER_LONG 1
#else
#define _POINTER_LONG 0
#endif

#endif
