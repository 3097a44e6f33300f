* A step over a line whose far copy (c_dsmov) takes the source pointer
* off the stack stops at the next line, the copy made.
load farmoves.h12
break main():16
go
del *
ostep
eval $pc, n, fa.v[3]
ostep
eval n
go
