* An HCS12X behind the simulated pod in the default hardware mode: its
* breakpoint module (four comparators on global addresses) stops the
* program in flash (the kit's hcs12x.lkf) at every breakpoint, each run
* arming it again; a step over a call; four breakpoints take its four
* comparators, a fifth is more than it has: the run asks before it falls
* back to instruction steps (and the batch's No runs nothing).
load flashx.h12
break add()
go
eval counter, total
go
eval counter, total
del *
break prog.c:17
go
ostep
eval counter, total
del *
break main(); break step(); break add(); break prog.c:24
go
eval counter
break prog.c:17
go
eval counter
del *
* The program in RAM, its code behind the RAM page window at 0x1000.
load prog.h12
break add()
go
go
eval counter, total
quit
