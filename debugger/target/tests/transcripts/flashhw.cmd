* A DB128 behind the simulated pod: the program linked for the chip's
* flash goes there through the family's RAM routines ("pflash.sr"), its
* code in the fixed page at 0x4000 (flash block 0) and its reset vector.
load flash.h12
dump _main, 16
dump 0xfffe, 2
* The code is in flash: a plain write is refused and changes nothing,
* and the flash controller stays ready for the next load.
fill _main, 1, 0x55
dump _main, 4
load flash.h12
