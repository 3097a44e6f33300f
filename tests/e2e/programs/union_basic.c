/* unions: members overlay, big-endian byte order */
#include "check.h"

union word { unsigned int w; unsigned char b[2]; };
union all { long l; float f; unsigned char b[4]; int i[2]; };
struct tagged { int kind; union { int i; long l; char s[6]; } u; };

int main(void)
{
    union word w;
    union all a;
    struct tagged t, t2;

    w.w = 0x1234;
    CHECK(w.b[0] == 0x12 && w.b[1] == 0x34);
    w.b[1] = 0xff;
    CHECK(w.w == 0x12ff);
    a.l = 0x01020304L;
    /* The high word of the long comes first, so i[0] holds 0x0102. */
    CHECK(a.b[0] == 1 && a.b[3] == 4 && a.i[0] == 0x0102 && a.i[1] == 0x0304);
    a.f = 1.0f;
    CHECK(a.b[0] == 0x3f && a.b[1] == 0x80 && a.b[2] == 0 && a.i[1] == 0);
    a.f = -2.5f;
    CHECK(a.l == (long)0xc0200000UL);
    CHECK(sizeof(union all) == 4 && sizeof(union word) == 2);
    t.kind = 2;
    t.u.l = -1L;
    t2 = t;
    /* The long -1 sets four bytes to 0xff, so s[3] is the last of them; it equals -1 only where
       plain char is signed. */
    CHECK(t2.kind == 2 && t2.u.i == -1 && t2.u.s[3] == -1);
    t.u.s[0] = 'o'; t.u.s[1] = 'k'; t.u.s[2] = 0;
    CHECK(t.u.i == 0x6f6b);
    /* 2 bytes of kind plus the 6 of s, the largest member, with no padding. */
    CHECK(sizeof t == 8);
    return report("union_basic");
}
