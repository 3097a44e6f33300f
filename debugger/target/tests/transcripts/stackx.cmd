* Interrupt frames, run-time routines and counted address breakpoints on
* the HCS12X (a frame of ten bytes: the CPU12X stacks its whole CCR).
load engine.h12
* A count on a breakpoint at an address in a flash page: the third entry.
break /C:3 @0xe0806a
go
stack
break
del *
* Inside the long multiply called from the recursion: every frame.
zero /E
break c_lmlsw
go
stack
del *
finish
stack
* In the SYS and SWI handlers: the interrupted function, and a finish that
* stops there after the rti.
break on_sys
go
stack
finish
stack
eval v, sys_hits
del *
break on_swi
go
stack
finish
stack
eval swi_hits
del *
* A step from a stop at a function's breakpoint moves on.
break sum_long
go
eval $pc
step
eval $pc
step
eval $pc
del *
go
