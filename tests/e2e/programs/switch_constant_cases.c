/* A switch on a constant compares it with each case converted to the
   selector's promoted type, as a switch on a variable does: a negative case
   never matches an unsigned char, a case beyond the byte is no byte to
   compare with, and a long case is cut to an int or an unsigned int. */
#include "check.h"

#define MODE 200

static int negative_case(void)
{
    switch ((unsigned char)MODE) {
    case -56: return 1;
    case 3: return 2;
    }
    return 0;
}

static int both_cases(void)
{
    switch ((unsigned char)MODE) {
    case -56: return 1;
    case 200: return 3;
    }
    return 0;
}

static int wide_case(void)
{
    switch ((unsigned char)-98) {
    case 125: case -32768: return 1;
    case 158: return 4;
    }
    return 0;
}

static int signed_char_case(void)
{
    switch ((signed char)MODE) {
    case 200: return 1;
    case -56: return 5;
    case -1000: return 2;
    }
    return 0;
}

static int unsigned_int_case(void)
{
    switch ((unsigned)65480) {
    case -56: return 6;
    case 3: return 2;
    }
    return 0;
}

static int long_case_int(void)
{
    switch (5) {
    case 65541L: return 7;
    case 7: return 2;
    }
    return 0;
}

static int long_case_unsigned(void)
{
    switch (5u) {
    case 65541L: return 8;
    case 7: return 2;
    }
    return 0;
}

static int long_case_variable(int x)
{
    switch (x) {
    case 65541L: return 9;
    case 7: return 2;
    }
    return 0;
}

static int unsigned_char_minus_one(void)
{
    switch ((unsigned char)255) {
    case -1: return 1;
    }
    return 0;
}

int main(void)
{
    CHECK(negative_case() == 0);
    CHECK(both_cases() == 3);
    CHECK(wide_case() == 4);
    CHECK(signed_char_case() == 5);
    CHECK(unsigned_int_case() == 6);
    CHECK(long_case_int() == 7);
    CHECK(long_case_unsigned() == 8);
    CHECK(long_case_variable(5) == 9);
    CHECK(unsigned_char_minus_one() == 0);
    return report("switch_constant_cases");
}
