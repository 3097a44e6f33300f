/* signed and unsigned char operators, with the promotions to int */
#include "check.h"

/* Checks char arithmetic on run-time operands that pass through the narrowing casts of sc and uc.
   Plain expressions are compared as ints, whereas results stored in c or w first lose their high
   byte. The value of report becomes the exit status. */
signed char sc(int v) { return (signed char)v; }
unsigned char uc(int v) { return (unsigned char)v; }

int main(void)
{
    signed char a = sc(100), b = sc(-3), c;
    unsigned char u = uc(200), v = uc(7), w;

    CHECK(a + b == 97);
    CHECK(a * b == -300);          /* computed in int */
    c = a * b;
    CHECK(c == -44);               /* -300 keeps its low byte 0xd4 */
    CHECK(a / b == -33 && a % b == 1);
    CHECK((a & b) == 100 && (a | b) == -3 && (a ^ b) == -103);
    CHECK(~a == -101 && -b == 3);
    CHECK(b >> 1 == -2 && a << 2 == 400);
    CHECK(u + v == 207 && u * v == 1400);
    w = u * v;
    CHECK(w == 120);               /* 1400 & 0xff */
    CHECK(u / v == 28 && u % v == 4);
    CHECK((u ^ v) == 207 && (u & 0xf0) == 192 && (u | v) == 207);
    /* u is widened to the int 200 before the complement, so the result is -201 and not the byte
       55. */
    CHECK(~u == -201);
    CHECK(u > a && b < v);
    w = uc(255); w++;
    CHECK(w == 0);
    c = sc(127); c++;
    CHECK(c == -128);
    c = sc(-128); c--;
    CHECK(c == 127);
    w = 250; w += 10;
    CHECK(w == 4);
    c = 50; c *= 3;
    CHECK(c == -106);
    c = -100; c /= 7;
    CHECK(c == -14);
    w = 0x81; w >>= 1;
    CHECK(w == 0x40);
    /* -127 / 4 is -31.75, and the arithmetic shift rounds it down to -32. */
    c = sc(-127); c >>= 2;
    CHECK(c == -32);
    CHECK(sizeof(char) == 1 && sizeof a == 1);
    CHECK((unsigned char)-1 == 255 && (signed char)255 == -1);
    return report("arith_char");
}
