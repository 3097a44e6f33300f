* A debugging session: the program built by the kit is loaded, stopped at
* a breakpoint, stepped, its variables evaluated (a structure too) and its
* call stack shown; the command output goes to a file.
output session.out
load counter.h12
break main
go
step
x counter
x 6*7
r
stack
x origin
output
quit
