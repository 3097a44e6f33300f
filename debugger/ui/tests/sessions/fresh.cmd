* A first start: no settings file, the program of the command line in
* flash, run to a breakpoint.
output fresh.out
break twice
go
x counter
stack
quit
