* A name is looked up where the program stands: in bump(), of scoped.c,
* counter is that file's static, not scopes.c's; back in main() it is
* scopes.c's. A file name before the name reaches either from anywhere.
* The level and depth of scopes.h, which both files include, are each
* file's own.
load scopes.h12
break bump
go
eval counter
eval scopes.c:counter
eval scoped.c:counter
go
eval y
step
step
step
eval counter
eval level
eval depth
finish
eval counter
eval level
eval depth
eval scoped.c:counter
quit
