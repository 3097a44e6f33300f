/* Common definitions of the kit's C library. Pointers are 2 bytes unless
   the memory model makes objects far (4 bytes); size_t is the type of
   sizeof, ptrdiff_t that of the difference of two pointers. */
#ifndef _STDDEF_H
#define _STDDEF_H

#include "_size_t.h"
#ifndef _PTRDIFF_T
#define _PTRDIFF_T
#include "_pointer_size.h"
#if _POINTER_LONG
typedef long ptrdiff_t;
#else
typedef int ptrdiff_t;
#endif
#endif
#ifndef _WCHAR_T
#define _WCHAR_T
/* Wide characters are plain characters: an L prefix is read and ignored. */
typedef char wchar_t;
#endif

#define offsetof(type, member) ((size_t)&((type *)0)->member)

#endif
