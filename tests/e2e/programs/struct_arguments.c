/* a structure pushed as an argument, then a first argument that needs
   every register (a test's value, a call) */
#include "check.h"

struct Big { char c; long l; };
struct Small { char a; int b; };

struct Big big = { 7, 100000L }, *pb = &big;

int with_big(int first, struct Big s) { return first * 1000 + s.c + (int)(s.l / 1000); }
int with_small(int first, struct Small s, int third) { return first * 1000 + s.a * 10 + s.b + third; }
int twice(int v) { return 2 * v; }

int main(void)
{
    struct Small small;
    int t = 3;
    small.a = 4;
    small.b = 5;
    CHECK(with_big(t && 4, *pb) == 1107);
    CHECK(with_big(t > 5, big) == 107);
    CHECK(with_big(twice(t), *pb) == 6107);
    CHECK(with_small(t != 0, small, 9) == 1054);
    CHECK(with_small(twice(t), small, t || 0) == 6046);
    return report("struct_arguments");
}
