/* short and unsigned short behave as int and unsigned int */
#include "check.h"

int main(void)
{
    short s = -30000;
    unsigned short us = 60000u;
    long l;

    s -= 10000;
    CHECK(s == 25536);
    us += 10000u;
    CHECK(us == 4464u);
    l = s;
    CHECK(l == 25536L);
    l = (short)60000u;
    CHECK(l == -5536L);
    CHECK((unsigned short)-1 == 65535u);
    return report("short_type");
}
