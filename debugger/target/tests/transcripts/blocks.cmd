* Nested block scopes of a compiled program: inside the block, its own a
* hides the argument a; past the block the argument is seen again, also
* from a caller's frame and named through the function.
load calls.h12
break calls.c:46
go
eval a, b
eval hidden():a
move /u
eval hidden():a
move /b
break calls.c:48
go
eval a, b
eval hidden():a
