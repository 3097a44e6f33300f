* A traced run writes each line it reaches: tgo runs through the functions
* a line calls, tigo traces their lines too. Each ends where the run would:
* at its destination, after its count, at a breakpoint, at the program's
* end. A line reached again right after itself names its statement's column.
* From the start-up code, which has no lines, tgo runs through the calls of
* the first function it reaches.
load calls.h12
break main():54
go
tigo 5
tgo main():57
tigo 6
del *
break hidden
go
tgo
eval counter
zero
tgo
quit
