/* Values whose low-order bits are all that is used, computed and read narrow
   (big-endian objects read at their low bytes), next to volatile objects and
   updates whose results are used. */
#include "../../../../tests/e2e/programs/check.h"

/* Main stores the results of expressions over these globals in narrower or wider objects and
   checks each one, with 16-bit ints and 32-bit longs. The bytes within l, ul, i and vi differ from
   one another, so a read at the wrong offset gives a wrong number. The order matters: u and l are
   overwritten near the end, after the checks that need their first values. updates() runs last, on
   its own locals and on pairs and st. */
long l = 0x12345678L;
unsigned long ul = 0x80F01234UL;
int i = 0x1234;
unsigned int u = 0xF00D;
char c;
unsigned char uc;
short s;
volatile int vi = 0x4321;
struct bits { unsigned a : 4; unsigned b : 4; unsigned c : 8; } bf;
struct lbits { unsigned long lo : 6; unsigned long mid : 10; unsigned long hi : 16; } lb;
int arr[8] = {1, 2, 3, 4, 5, 6, 7, 8};

int id(int x) { return x; }
char lo(int v) { return v + 1; }
unsigned char hib(unsigned v) { return v >> 8; }
char lb2(long v) { return v >> 16; }
long lid(long x) { return x; }


int *p;
/* On a big-endian target the low byte of an int is its second one: pairs[0] must give 0x02, and a
   read at offset 0 would give 0x01. */
int pairs[3] = {0x0102, 0x0304, 0x0506};
struct S { int a; long b; } st = {0x0708, 0x090A0B0CL}, *ps = &st;

/* Updates whose value is stored narrow, and members read through pointers. */
static void updates(void)
{
    int j = 0x1234;
    long m = 0x11223344L;
    c = j++;             CHECK(c == 0x34); CHECK(j == 0x1235);
    c = ++j;             CHECK(c == 0x36); CHECK(j == 0x1236);
    /* Adding 0x100 leaves the low byte at 0x36, so the check on j is what shows that the high byte
       was updated too. */
    c = (j += 0x100);    CHECK(c == 0x36); CHECK(j == 0x1336);
    c = m++;             CHECK(c == 0x44); CHECK(m == 0x11223345L);
    c = (m -= 0x10000L); CHECK(c == 0x45); CHECK(m == 0x11213345L);
    p = pairs;
    c = *p++;            CHECK(c == 0x02); CHECK(p == pairs + 1);
    c = *p;              CHECK(c == 0x04);
    c = p[1];            CHECK(c == 0x06);
    c = ps->b;           CHECK(c == 0x0C);
    c = ps->b >> 8;      CHECK(c == 0x0B);
    c = st.b >> 16;      CHECK(c == 0x0A);
    c = (char)(ps->a >> 8); CHECK(c == 0x07);
    c = j = 0x4142;      CHECK(c == 0x42); CHECK(j == 0x4142);
}

int main(void)
{
    int k;
    c = i + 1;               CHECK(c == 0x35);
    c = (char)(i >> 8);      CHECK(c == 0x12);
    uc = (unsigned char)(u >> 8); CHECK(uc == 0xF0);
    c = l;                   CHECK(c == 0x78);
    c = (char)(l >> 8);      CHECK(c == 0x56);
    c = (char)(l >> 16);     CHECK(c == 0x34);
    c = (char)(l >> 24);     CHECK(c == 0x12);
    s = (short)(l >> 8);     CHECK(s == 0x3456);
    s = (short)(l >> 16);    CHECK(s == 0x1234);
    /* An odd shift cannot be done by picking bytes alone: the upper half 0x80F0 moves one more
       bit, to 0x4078. */
    s = (short)(ul >> 17);   CHECK(s == 0x4078);
    s = (short)(l << 8);     CHECK(s == 0x5678 << 8);
    uc = (unsigned char)(ul >> 24); CHECK(uc == 0x80);
    k = (int)(ul >> 20);     CHECK(k == 0x080F);
    k = 0;
    if ((l & 0x0400) == 0) k = 1;  CHECK(k == 0);
    k = 0;
    if ((l & 0x0800) == 0) k = 1;  CHECK(k == 1);
    k = 0;
    if ((l & 0x0200) != 0) k = 1;  CHECK(k == 1);
    k = 0;
    if ((ul & 0xFF000000UL) == 0x80000000UL) k = 1; CHECK(k == 1);
    k = 0;
    if ((ul & 0x00F01200UL) == 0x00F01200UL) k = 1; CHECK(k == 1);
    k = i & 0x0F;            CHECK(k == 4);
    /* The mask fits a byte but the sum does not: 0x30 + 300 is 348, so the addition has to be done
       in int. */
    k = (i & 0xF0) + 300;    CHECK(k == 300 + 0x30);
    k = id(i & 0xFF);        CHECK(k == 0x34);
    k = arr[i & 3];          CHECK(k == 1);
    k = arr[(u & 3) + 2];    CHECK(k == 4);
    if (i & 0x10) k = 7;     CHECK(k == 7);
    c = i * 3;               CHECK(c == (char)(0x1234 * 3));
    c = -i;                  CHECK(c == (char)-0x34);
    c = ~i;                  CHECK(c == (char)~0x34);
    uc = u + i;              CHECK(uc == (unsigned char)(0xF00D + 0x1234));
    c = (i > 3) + 1;         CHECK(c == 2);
    k = (vi >> 8);           CHECK(k == 0x43);
    c = vi;                  CHECK(c == 0x21);
    bf.a = 3; bf.b = 9; bf.c = 200;
    CHECK(bf.a == 3); CHECK(bf.b == 9); CHECK(bf.c == 200);
    /* 9 + 8 is 17, which wraps to 1 in four bits and must not carry into a neighbouring field. */
    bf.b += 8;               CHECK(bf.b == 1); CHECK(bf.a == 3);
    lb.lo = 5; lb.mid = 700; lb.hi = 0xBEEF;
    CHECK(lb.lo == 5); CHECK(lb.mid == 700); CHECK(lb.hi == 0xBEEF);
    c = lid(l) >> 8;         CHECK(c == 0x56);
    k = 100;
    k = k / 7;               CHECK(k == 14);
    /* Division depends on the upper bits: 200 / 3 is 66, while the same byte read as signed, -56,
       would give -18. */
    uc = 200; c = uc / 3;    CHECK(c == 66);
    c = (i - 0x1200) % 5;    CHECK(c == 0x34 % 5);
    s = -5; k = s >> 1;      CHECK(k == -3);
    uc = 0x80; c = uc >> 7;  CHECK(c == 1);
    c = 0x80 >> 7;           CHECK(c == 1);
    /* The value of the inner assignment is the char 0x34, not i, so the sum is 0x134 and not
       0x1334. */
    k = (c = i) + 0x100;     CHECK(k == 0x134);
    k = i ? l : 3;           CHECK(k == 0x5678);
    c = (k, i);              CHECK(c == 0x34);
    uc = 0xFF; k = uc + 1;   CHECK(k == 256);
    c = -1; k = c;           CHECK(k == -1);
    u = 0xFFFF; k = (u + 1) >> 1; CHECK(k == 0);
    /* Bit 16 moves down into bit 15, so the upper half of l matters although the result is an int. */
    l = 0x10000L; k = (int)(l >> 1); CHECK(k == (int)0x8000);
    CHECK(lo(0x1234) == 0x35); CHECK(hib(0xAB12) == 0xAB); CHECK(lb2(0x11223344L) == 0x22);
    updates();
    return report("narrowing");
}
