/* Bit-fields read and written through pointers, in 16-bit and long units,
   in arrays of structures and next to volatile ones. */
#include "../../../../tests/e2e/programs/check.h"

/* Reads and updates bit-fields through pointers and array elements, then checks the target and
   some of its neighbours by name, so a store that spills over its field is caught. The fields of S
   fill 16 bits and those of L fill 32, with c crossing the 16-bit boundary. Later checks rely on
   earlier stores. */
struct S { unsigned lo : 4; unsigned gap : 4; unsigned hi : 4; unsigned top : 4; };
struct L { unsigned long a : 5; unsigned long b : 7; unsigned long c : 12; unsigned long d : 8; };
struct S s = {3, 5, 9, 12}, arr[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
struct L lg = {17, 100, 0xABC, 0xEF};
struct S *ps = &s;
struct L *pl = &lg;
volatile struct S vs = {6, 7, 8, 9};
volatile struct S *pv = &vs;

int main(void)
{
    int k, i = 2;
    CHECK(ps->lo == 3); CHECK(ps->gap == 5); CHECK(ps->hi == 9); CHECK(ps->top == 12);
    ps->hi = 14;        CHECK(s.hi == 14); CHECK(s.lo == 3); CHECK(s.top == 12);
    ps->lo += 4;        CHECK(s.lo == 7); CHECK(s.gap == 5);
    /* arr[2].lo is 9 and arr[1].top is 8, hence 17. */
    k = arr[i].lo + (&arr[1])->top;  CHECK(k == 17);
    (arr + i)->hi = 1;  CHECK(arr[2].hi == 1); CHECK(arr[2].top == 12); CHECK(arr[2].gap == 10);
    CHECK(pl->a == 17); CHECK(pl->b == 100); CHECK(pl->c == 0xABC); CHECK(pl->d == 0xEF);
    pl->c = 0x123;      CHECK(lg.c == 0x123); CHECK(lg.b == 100); CHECK(lg.d == 0xEF);
    pl->a = 30;         CHECK(lg.a == 30); CHECK(lg.b == 100);
    CHECK(pv->hi == 8); pv->lo = 2; CHECK(vs.lo == 2); CHECK(vs.gap == 7);
    return report("pointer_fields");
}
