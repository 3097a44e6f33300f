* The program run and stepped through the target layer, the pod library
* and the simulated pod: a breakpoint on a function, finish, steps, a
* breakpoint with a count, and the run to the program's end.
load prog.h12
break add()
go
stack
eval a, b, counter
finish
stack
step
step
eval counter, total
del *
break /C:2 step():16
go
eval counter, total
break
del *
ostep
ostep
eval counter, total
go
eval counter, total
regs
