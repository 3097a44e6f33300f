* Far function pointers on the HCS12: a far function the kit places in the
* fixed flash (the pointer holds the linker's page of it, 1) and one in a
* flash page show as their functions and compare as the program compares
* them, and a pointer set is the program's.
load frames.h12
break fact
go
eval fp, gp, fp == weight, gp == twice, fp == twice, same, other
update gp = weight
eval gp, gp == weight
update gp = twice
* A step from a stop at a function's breakpoint moves on.
eval $pc
step
eval $pc
step
eval $pc
del *
* A count on an address breakpoint: it stops at the third entry and says so.
zero /E
break /C:3 @0x404b
go
stack
break
del *
* Inside a run-time routine called from a recursion: every frame.
zero /E
break c_lmlsw
go
stack
del *
finish
stack
* In an interrupt handler the stack goes on through the interrupt frame to
* the interrupted function, where a finish stops after the rti.
zero /E
break on_swi
go
stack
finish
stack
eval v, swi_hits
del *
* A read of a constant in a flash page (weight(1), through fp) is watched
* by instruction steps, which know the page.
zero /E
dbreak /t:r weights[1]
go
stack
del *
go
