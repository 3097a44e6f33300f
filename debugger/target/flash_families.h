// Every chip family's flash, EEPROM and breakpoint operations, installed
// into the family dispatch.
#pragma once

// Also puts the PLL state and the dialogs' address kinds back as at start.
void InstallFlashFamilies();
