// Every chip family's flash, EEPROM and breakpoint operations, installed
// into the family dispatch.
#pragma once

void InstallFlashFamilies();
