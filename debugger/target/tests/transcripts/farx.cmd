* An HCS12X program on the chip the settings choose (the 9S12XX512: the
* simulated pod puts an HCS12X behind itself): data in paged RAM, in
* global RAM and in paged EEPROM, each by one address form.
load engine.h12
* Branches in paged code (page 0xe0) name targets in their own page.
print /A fact()
print /A sum_global()
* The paged EEPROM holds the program's calibration (global 0x13f000).
eval cal[0], cal[1], &cal[1]
dump &cal[0], 4
* A far pointer into paged RAM, the address of its object and a number
* the debugger printed name the same bytes; a pointer set is the program's.
break scale_sensor
go
go
go
eval s, &sensors[2], s == &sensors[2], s - &sensors[0], s->raw, s->id
dump 0xfc00e, 7
update s = &sensors[3]
eval s == &sensors[3], s->raw, s->id
update s = 0xfc015
finish
eval sensors[3].mark, sensors[3].scaled, sensors[2].mark, sensors[2].scaled
* The page registers by name: read, written, and written by address.
eval $ppage, $rpage, $epage, $gpage
update $rpage = 0xfd
dump 0x16, 2
mm 0x16 0xfc
eval $rpage
regs
del *
* A global pointer reads and writes global RAM; a write into flash is
* refused once, with no line of a write.
break sum_global
go
eval p, *p, p[1], p[7], p == g_samples, $gpage
update *p = 100
update p[7] = 800
update vector_table[1] = 0
eval vector_table[1], tasks[0], tasks[1], tasks[0] == task_a
* A counter stepped in place (incw) reads as its value inside the loop.
break engine.c:42
go
go
eval i, s
del 2
finish
eval g_total
del *
* A long built by addd, adex, std and stx reads as its value; an error in
* one expression of a list leaves the others.
break /C:3 engine.c:50
go
eval s, n, nosuch, *p
go
