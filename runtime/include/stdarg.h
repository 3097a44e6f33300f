/* Variable arguments. The arguments of a call lie in the stack one after
   the other, the first at the lowest address (the first one, passed in a
   register, is stored there by the function); each takes the size of its
   promoted type (of its own type under -nw, which does not widen them).
   va_start points after the last named parameter, which must have a
   promoted type itself (int, unsigned, long, double, a pointer ...). */
#ifndef _STDARG_H
#define _STDARG_H

typedef char *va_list;

#define va_start(ap, parmN) ((void)((ap) = (char *)&(parmN) + sizeof(parmN)))
#define va_arg(ap, type) (*(type *)(((ap) += sizeof(type)) - sizeof(type)))
#define va_copy(dest, src) ((void)((dest) = (src)))
#define va_end(ap) ((void)0)

#endif
