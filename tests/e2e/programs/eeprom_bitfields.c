/* bit-fields and arrays in EEPROM: each store programs only its own bits */
#include "check.h"

/* Values are stored in EEPROM objects and read back, with neighbouring fields checked again after
   one of them changes. */
@eeprom struct config { unsigned mode : 3; unsigned level : 5; unsigned flag : 1; unsigned spare : 7; } cfg;
@eeprom unsigned char table[8];
@eeprom double scale;

int main(void)
{
    int i;
    cfg.mode = 5;
    cfg.level = 19;
    cfg.flag = 1;
    cfg.spare = 0;
    CHECK(cfg.mode == 5 && cfg.level == 19 && cfg.flag == 1 && cfg.spare == 0);
    /* Going from 19 to 2 both sets and clears bits of level, while mode and flag must stay as they
       were. */
    cfg.level = 2;
    CHECK(cfg.mode == 5 && cfg.level == 2 && cfg.flag == 1);
    for (i = 0; i < 8; ++i) table[i] = (unsigned char)(i * 37);
    /* 7 * 37 is 259, which the unsigned char cast reduces to 3. */
    CHECK(table[7] == 3 && table[3] == 111);
    scale = 0.125;
    CHECK(scale == 0.125);
    return report("eeprom_bitfields");
}
