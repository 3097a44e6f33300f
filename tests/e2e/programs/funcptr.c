/* function pointers: calls through variables, tables, arguments and results */
#include "check.h"

static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int mul(int a, int b) { return a * b; }
static long lsq(long v) { return v * v; }

typedef int (*binop)(int, int);

/* pick() and the loop in main() index this by position: entry 1 must stay sub for pick(1)(100, 1)
   to give 99, and the loop bound of 3 must follow the length. */
static binop table[] = {add, sub, mul};

static int apply(binop f, int a, int b) { return f(a, b); }
static binop pick(int i) { return table[i]; }

struct ops { const char *name; binop fn; };
static struct ops named[] = {{"add", add}, {"mul", mul}};

int main(void)
{
    binop f = add;
    long (*g)(long) = lsq;
    int i, total = 0;

    CHECK(f(2, 3) == 5);
    CHECK((*f)(10, 20) == 30);
    f = sub;
    CHECK(f(2, 3) == -1);
    CHECK(apply(mul, 6, 7) == 42);
    CHECK(pick(1)(100, 1) == 99);
    for (i = 0; i < 3; ++i) total += table[i](4, 2);
    CHECK(total == 6 + 2 + 8);
    /* 70000 squared is 4900000000, too large for a 32-bit long; the expected value is that less
       2^32. */
    CHECK(g(70000L) == 605032704L);
    CHECK(named[1].fn(3, 3) == 9 && named[0].name[0] == 'a');
    CHECK(f != add && f == sub && table[2] == mul);
    return report("funcptr");
}
