* Static locals, far and global pointers and EEPROM writes on the HCS12X,
* checked by what the program prints (its log).
load logger.h12
* A far pointer converts to a number as the program converts it (page and
* offset in the RPAGE window), and that number names the same bytes
* whatever RPAGE holds now; so do the addresses of far and global data.
break walk
go
eval $rpage, p, (long)p, (int)p, (long)(p + 1), (long)&chans[1], (long)&recs[1], (long)&recs[1].level[2]
dump 0xfc100a, 8
eval *(long *)0xfc1002, *(int *)0xfc1000 == chans[0].id
del *
* Data events on typed addresses of far data, set while RPAGE holds
* another page: page and offset in the RPAGE window (chans[3].hits) and
* the global address (chans[4].hits).
dbreak /t:w *(unsigned char *)0xfc1024
go
eval p == &chans[3], chans[3].hits
del *
dbreak /t:w *(unsigned char *)0xfc02e
go
eval p == &chans[4], chans[4].hits
del *
* At the entry of a far function on the second page (before its frame is
* made), its static locals read, as they do in its body; its automatic
* ones do not yet.
break filter
go
eval $ppage, last, total, out
step
eval last, total
del *
* A change of far data is seen between the steps of the run, and the
* commands of a line event read far, global and EEPROM data.
break fsum
go
eval fsum, w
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
watch logger.c:109 {eval i, recs[i].stamp, recs[i].level[2], chans[i].acc, limits[2]}
* A near pointer into global RAM (@gpage) reads, writes and compares as
* the global data it points into.
break peak
go
eval p, *p, p[5], (long)p, p == glevels, p == &glevels[0], &glevels[5] - p
update p[5] = 99
eval glevels[5]
del *
break logger.c:183
go
eval praw == (long)&chans[1], graw == (long)&recs[1]
eval /s log
del *
go
