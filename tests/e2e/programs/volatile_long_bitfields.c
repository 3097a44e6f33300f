/* fields of long units in volatile objects are read whole; a field narrower
   than a word at the bottom of its unit, or at bit 8, keeps only its own bits
   (its neighbours are all ones here) */
#include "check.h"

struct Low { unsigned long a : 11; unsigned long rest : 21; };
struct Byte { unsigned long a : 5; unsigned long rest : 27; };
struct Word { unsigned long a : 16; unsigned long rest : 16; };
struct Wide { unsigned long a : 20; unsigned long rest : 12; };
struct Mid { unsigned long below : 8; unsigned long a : 12; unsigned long above : 12; };
struct Mid8 { unsigned long below : 8; unsigned long a : 8; unsigned long above : 16; };

volatile struct Low vl;
volatile struct Byte vb;
volatile struct Word vw;
volatile struct Wide vd;
volatile struct Mid vm;
volatile struct Mid8 v8;
struct Low pl;
struct Mid pm;

static unsigned long passed(unsigned long x) { return x; }

int main(void)
{
    volatile struct Low ll;
    unsigned long r;
    unsigned u;

    vl.rest = 0x1FFFFF; vl.a = 1295;
    vb.rest = 0x7FFFFFF; vb.a = 19;
    vw.rest = 0xFFFF; vw.a = 0x8001;
    vd.rest = 0xFFF; vd.a = 0xABCDE;
    vm.below = 0xFF; vm.above = 0xFFF; vm.a = 0x5A5;
    v8.below = 0xFF; v8.above = 0xFFFF; v8.a = 0x3C;
    pl.rest = 0x1FFFFF; pl.a = 1295;
    pm.below = 0xFF; pm.above = 0xFFF; pm.a = 0x5A5;
    ll.rest = 0x1FFFFF; ll.a = 7;

    r = vl.a;
    CHECK(r == 1295);
    CHECK(vb.a == 19);
    CHECK(vw.a == 0x8001);
    CHECK(vd.a == 0xABCDEL);
    CHECK(vm.a == 0x5A5);
    CHECK(v8.a == 0x3C);
    CHECK(pl.a == vl.a && pm.a == vm.a);
    CHECK(ll.a == 7);
    u = (unsigned)vl.a + vb.a;
    CHECK(u == 1314);
    CHECK(passed(vl.a) == 1295 && passed(vm.a) + 1 == 0x5A6);
    CHECK((vl.a ^ 0x7FF) == 752);
    vl.a += 1;
    CHECK(vl.a == 1296 && vl.rest == 0x1FFFFF);
    vm.a++;
    CHECK(vm.a == 0x5A6 && vm.below == 0xFF && vm.above == 0xFFF);
    return report("volatile_long_bitfields");
}
