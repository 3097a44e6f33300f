* A debugging session: the program built by the kit is loaded, stopped at
* a breakpoint, stepped, and its variable evaluated; the command output
* goes to a file.
output session.out
load counter.h12
break main
go
step
x counter
x 6*7
r
break twice
go
stack
x origin
output
quit
