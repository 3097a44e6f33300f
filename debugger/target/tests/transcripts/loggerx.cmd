* Static locals and EEPROM writes on the HCS12X, checked by what the
* program prints (its log).
load logger.h12
* At the entry of a far function on the second page (before its frame is
* made), its static locals read, as they do in its body; its automatic
* ones do not yet.
break filter
go
eval $ppage, last, total, out
step
eval last, total
del *
break store
go
eval calls, k, i, stamp
* The paged EEPROM is written through the chip's EEPROM routine, in the
* middle of the run: the values stick (a bit set too), and the registers
* and the RAM the routine took (the program's data) are as they were.
regs
update limits[0] = 9
update limits[2] = 0x55
eval limits[0], limits[1], limits[2]
regs
dump 0x13f000, 6
eval mode
eval filter():last
del *
break logger.c:124
go
eval /s log
del *
go
