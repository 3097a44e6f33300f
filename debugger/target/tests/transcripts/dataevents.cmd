* Data events stop a running program on the pod target: a write and a
* read right after the instruction that made them (the start-up's clear of
* the bss writes counter first, a byte at a time), a changed value at the
* next source line, where it is reported; a watching event reports each
* write and the run goes on.
load prog.h12
dbreak /t:w counter
go
go
eval counter
del *
dbreak /t:r limit
go
stack
del *
dwatch /t:w total {eval total}
go
eval counter, total
load prog.h12
break total
go
go
eval total
