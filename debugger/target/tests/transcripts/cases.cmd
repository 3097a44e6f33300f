* Statements after labels on lines of their own: a breakpoint on each
* takes it, a caller's frame stands at its call, and its code is listed
* under its line.
load cases.h12
break cases.c:17
break cases.c:20
break cases.c:23
break cases.c:33
go
eval *s
go
eval c
break count_word
go
frame
finish
go
go
eval c, marks
go
go
eval c, depth
print /A cases.c:15:24
