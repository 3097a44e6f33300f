* Loading a linked program: its sections, entry point and registers.
load prog.h12
regs
* /S loads the tables without writing the target; /O: names the entry point.
load /S /O:main prog.h12
regs
load /O:0x4000 prog.h12
load /O:16393 prog.h12
regs
* zero puts the PC at the entry point; right after a load whose entry point
* is the reset vector it resets the registers too, later only with /R.
load /O:reset prog.h12
x $a = 5
zero
regs
x $a = 5
zero
regs
zero /r
regs
* reset takes the PC from the reset vector whatever the entry point.
load /O:main prog.h12
x $a = 5
reset; regs
zero /q
regs
zero /e /m; regs
* Refused loads leave the program as it was.
load
load /O main prog.h12
load /X prog.h12
load missing.h12
regs
* Other kinds of file: an ELF file is refused, text records load.
load tiny.elf
load prog.s19
regs
load prog.hex
load bad.s19
