* Nested far calls over two flash pages of the HCS12X: every frame where
* a function's code stands between its start and its return (inside a
* prologue, between the pushes of a call's arguments, at the address a
* call returns to, inside the long multiply called from paged code).
load farcalls.h12
print /A middle()
print /A outer()
* Inside middle's prologue: the first argument pushed, the locals not yet.
break @0xe08001
go
stack
del *
* Between the pushes of leaf's arguments.
break @0xe0800e
go
stack
del *
* leaf, on the other page.
break leaf
go
stack
del *
* Where the call of leaf returns to, its arguments still pushed.
break @0xe08018
go
stack
del *
* Inside the long multiply that middle calls.
break c_lmlsw
go
stack
del *
* Between the pushes of middle's arguments in outer's second turn, and
* where that call returns to.
break @0xe08060
go
stack
eval i, r
del *
break @0xe08069
go
stack
eval i, r
del *
* A trace from the first call of middle, into the functions of both pages
* (tigo), then through them (tgo) to the program's end.
zero
break middle
go
tigo leaf():10
del *
tgo
