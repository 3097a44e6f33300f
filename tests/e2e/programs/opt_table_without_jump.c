/* A switch made unreachable by a test known only to the optimiser: its
   indexed jump goes as dead code and takes its table of case labels with it.
   Left behind, the table stood as data in the code: a jump over it was taken
   for a jump to the next line and dropped (the table ran as instructions),
   and a walk back from a case label went through it into the code before
   (the pop after a call there was taken with the push in the case). */
#include "check.h"

#define LIMIT 300

static long h;
static signed char c = -45;
static unsigned char w = 184;

void note(int id, long v) { h += v + id; }
int tell(int id, int v) { h += id; return v; }

static int pick(int a)
{
    signed char x = 59;
    if (++c <= 250 || !LIMIT) return tell(3, 100);
    switch (w) {
    case 182: note(21, 0);
    case 180: case 184: case 187: case 189: case 151: case 147:
        return a + 5;
    }
    return x;
}

static unsigned last;
static signed char scale = 7;

static int unused_switch(unsigned char a)
{
    int x = -2940;
    if (0u == 0xfffe) {
        switch ((unsigned char)(scale % ((x & 7) + 1))) {
        case 116: case 117: case 118: case 119: case 121: case 123:
            note(232, 0);
        }
    }
    return (last = a);
}

int main(void)
{
    int r = pick(-1);
    CHECK(r == 100);
    CHECK(h == 3);
    CHECK(c == -44);
    CHECK(unused_switch(64) == 64 && last == 64 && h == 3);
    return report("opt_table_without_jump");
}
