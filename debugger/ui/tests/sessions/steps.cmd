* Steps from a function's breakpoint: each step moves the PC on to the
* next line (into the caller after the last one) and reports no breakpoint.
output steps.out
load counter.h12
break twice
go
r
step
r
step
r
output
quit
