/* long chains of nested assignments whose innermost value is a comparison
   over a call or a conditional (they need every register free), stored
   through pointers and used inside a compound assignment or a call
   argument: each compiles in a moment and gives every object its value */
#include "check.h"

int g1, g2, g3, g4, g5 = 3, g6, g7;
int *p1 = &g1, *p2 = &g3, *p3;
char c1;
long l1;

int next(int v) { return v + 1; }
long widen(long v, int w) { return v + w; }

void xor_chain(int a)
{
    int *q = p3;
    *q ^= (((c1 = (g4 = (*p1 = (a = (g6 = (g2 = (*p2 = (next(a) == g5)))))))), 7), -1);
    g7 = a;
}

long argument_chain(int a, int b)
{
    return widen((l1 = (g4 = (*p1 = (a = (g6 = (*p2 = (a > 0 ? next(a) : g5))))))), *p3 += (c1 = (g7 = b) < g5));
}

int main(void)
{
    int target = 0x1234;
    p3 = &target;
    xor_chain(2);
    CHECK(target == ~0x1234);
    CHECK(g1 == 1 && g2 == 1 && g3 == 1 && g4 == 1 && g6 == 1 && g7 == 1 && c1 == 1);
    xor_chain(5);
    CHECK(target == 0x1234);
    CHECK(g1 == 0 && g2 == 0 && g3 == 0 && g4 == 0 && g6 == 0 && g7 == 0 && c1 == 0);

    target = 10;
    CHECK(argument_chain(4, 1) == 16L);
    CHECK(l1 == 5L && g4 == 5 && g1 == 5 && g3 == 5 && g6 == 5 && g7 == 1 && c1 == 1 && target == 11);
    CHECK(argument_chain(-2, 6) == 14L);
    CHECK(l1 == 3L && g4 == 3 && g1 == 3 && g3 == 3 && g6 == 3 && g7 == 6 && c1 == 0 && target == 11);
    return report("nested_assignment_chains");
}
