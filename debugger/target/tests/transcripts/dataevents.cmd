* Data events stop a running program on the pod target: a write, a read
* and a changed value stop at the next source line, where they are
* reported; a watching event reports each write and the run goes on.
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
