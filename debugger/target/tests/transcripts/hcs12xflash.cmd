* An HCS12X chip behind the simulated pod with the default options (erase
* of flash and EEPROM and reset on load): the program linked with the kit's
* hcs12x.lkf is programmed into the chip's flash through the 512 KB
* family's routines, its EEPROM erased above the chip's 2 KB of registers,
* and loaded a second time; then run by instruction steps to a breakpoint.
load flashx.h12
dump 0xff0d, 3
dump 0x800, 4
load flashx.h12
dump _main, 4
break add()
go
eval counter, total
quit
