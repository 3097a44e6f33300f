* On the HCS12X, the program in flash (breakpoints in the module).
* Lines that call run-time routines which come back other than a plain
* call does (c_dtos leaves a double pushed, c_bfget returns behind the
* field mask): a step over them stops at the next line, a step into the
* C function behind them finds its caller and a finish comes back.
load pushesx.h12
break main():29
go
del *
ostep
eval $pc, d, depth
ostep
ostep
eval $pc, h
step
stack
eval x, n
finish
eval $pc, d, depth
go
* Stopped between the push of the double and the call: the caller's
* frame counts the pushed double, so its variables read right after the
* callee returns.
load pushesx.h12
break @0x40e8
go
stack
istep
istep
istep
stack
eval x, n
finish
eval d
* At the first instruction of a function that takes a float, the argument
* is still the double its caller pushed: it reads, shows and is written
* as that.
break keep_third
go
eval v
stack
update v = 4.5
step
eval v
go
eval third
* A value beyond its object's type: the report shows what the object
* then holds, as it reads back.
update third = 1e40
update level = -129
update flag = 300
update depth = 70000
update depth = -32769
eval third, level, flag, depth
