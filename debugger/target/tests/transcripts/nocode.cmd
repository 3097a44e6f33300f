* Statements that make no code (break, continue, an empty statement,
* declarations without a value, goto and its label): a breakpoint on one
* answers that it has no code; the statement after it takes its own and is
* hit there, and the listing shows each line's code under its line.
load nocode.h12
break nocode.c:12
break nocode.c:13
break nocode.c:14
break nocode.c:22
break nocode.c:23
break nocode.c:25
break nocode.c:27
break nocode.c:41
break nocode.c:42
break nocode.c:43
break nocode.c:44
go
eval i, s
go
eval i, s
go
eval i, s
del 1, 2
go
eval k, sink
go
eval sink
go
eval k
go
eval r
go
eval k, r
del *
print /A nocode.c:9:16
print /A nocode.c:21:34
print /A nocode.c:40:45
