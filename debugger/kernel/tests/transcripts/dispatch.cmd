* Command words: case, aliases, separators, unknown words and flags.
Go 100
go100
goto
r;regs
R
*x
* a comment; r
rem also a comment; r
internalsx
stop
internals
status
stop
internals offline
status
internals OFF
status
internals off
files
funcs
frame
vars
print 1
move /u
rtmem
b main
load noprog.h12
x 1, 2 ,3; eval 0x10 + 010 + 0b11
x 1/0, 2
x $nosuch
x $pc = 0x8123; x $ppc
x $windef = 0x40; x $ppage = 0x3c; r
