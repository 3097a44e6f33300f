* C values of a compiled program: arrays used as values are pointers to
* their first elements, tags and enumerators come from the debug records
* whatever objects use them, arithmetic is C's with the chip's 16-bit int,
* a slice ends with its array, and a file compiled as src/calls.c is
* named by its base name, with or without a ":" after it.
load calls.h12
break calls.c:59
go
eval *(a + 2), *(2 + a), *(m[1] + 1), a + 2 == &a[2]
eval sizeof(struct point), sizeof(enum colour), BLUE, GREEN + 1, sizeof(union word)
eval ((struct point *)&m[1][0])->y
eval big > 0, big / 7, big >> 4, uc + uc, u == -1, minus, 30000 + 30000, 100000 / 3
eval /x minus
eval a[0#2147483647]
eval a[3#100]
print calls.c:19
print calls.c
funcs /N calls.c
funcs /N calls.c:
funcs src/calls.c
funcs /N nosuch.c
