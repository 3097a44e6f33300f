/* Initialised and zeroed data filling most of the RAM that the kit's link
   files give: both ends of each array keep what was stored there while the
   stack runs calls beside them. */
#include <stdio.h>

unsigned char table[3000] = {1, 2, 3};
unsigned int words[1700];

unsigned sum(const unsigned char* p, unsigned n)
{
    unsigned s = 0;
    while (n--) s += *p++;
    return s;
}

int main(void)
{
    unsigned i;
    table[sizeof table - 1] = 200;
    for (i = 0; i < sizeof words / sizeof words[0]; i++)
        words[i] = i * 3u;
    printf("%u %u %u\n", sum(table, sizeof table), words[0] + words[1], words[1699]);
    printf("%u %u\n", table[2], (unsigned)sizeof table + (unsigned)sizeof words);
    return 0;
}
