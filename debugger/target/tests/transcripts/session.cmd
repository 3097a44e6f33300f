* A C program built by the kit, linked into RAM and loaded through the
* target layer, the pod library and the simulated USB pod.
load prog.h12
regs
* The program's variables, read and written in the chip's RAM (the
* start-up has not run: limit is not yet initialised).
eval counter, total, limit
update limit = 3
update counter = 0x11
fill &total, 2, 0x55
eval limit, counter, total
* A float beyond its range is written as infinity, below it as zero; a
* float's infinity and NaN read as what they are.
update scale = 1.5
dump &scale, 4
update scale = 1e300
dump &scale, 4
update scale = -1e-300
dump &scale, 4
fill &scale, 4, 0xff
eval scale
x $pc = 0x103f
x $a = 0x12; x $x = 0x3456
regs
zero
regs
* reset takes the PC from the reset vector: the chip's flash is erased.
reset
regs
* Linked for the chip's flash, the same program goes there through the
* flash routines the chip's family runs from its RAM.
load flash.h12
