* Run control on a compiled C program: one hit per call of a function
* (a watched one-line function runs its text once), callers at a function's
* first instruction, finish over the rest of a long loop of calls, and the
* end of the program, where every run and step stops with its exit value.
load calls.h12
break /C:2 square
watch twice {eval v}
go
stack
del *
finish
stack
finish
eval l
* A step into fact stops at its first instruction, before its prologue.
step
stack
finish
eval f
break main():59
go
step
step
ostep
finish
go
regs
