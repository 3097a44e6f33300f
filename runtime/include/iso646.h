/* Alternative spellings of operators. */
#ifndef _ISO646_H
#define _ISO646_H

#define and &&
#define and_eq &=
/* Replacement is by token, so this name also works as unary address-of. */
#define bitand &
#define bitor |
#define compl ~
#define not !
#define not_eq !=
#define or ||
#define or_eq |=
#define xor ^
#define xor_eq ^=

#endif
