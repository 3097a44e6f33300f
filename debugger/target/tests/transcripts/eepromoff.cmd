* With EEPROM programming switched off, the load leaves the EEPROM as it
* is and a write into it is refused, not reported as done.
load logger.h12
eval limits[1]
update limits[1] = 5
eval limits[1]
mm 0xc00 0x12
dump 0xc00, 2
