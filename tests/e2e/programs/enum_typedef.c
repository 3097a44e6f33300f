/* enumerations and typedefs */
#include "check.h"

/* Enumerators, typedef names and a two-node list are used together in main and checked. An
   enumerator without a value is one more than the previous one, so BLUE is 6. */
enum colour { RED, GREEN = 5, BLUE, BLACK = -1, WHITE = 0x7fff };
typedef unsigned char byte;
/* The member needs the tag, because the typedef name does not exist until the declaration ends. */
typedef struct node { int v; struct node *next; } node;
typedef int vector[3];
typedef long (*lfn)(long);

static long neg(long v) { return -v; }

int main(void)
{
    enum colour c = BLUE;
    /* 263 does not fit in a byte, so 263 - 256 = 7 is stored. */
    byte b = 256 + 7;
    node n1, n2;
    vector v = {1, 2, 3};
    lfn f = neg;

    CHECK(RED == 0 && GREEN == 5 && BLUE == 6 && BLACK == -1 && WHITE == 32767);
    CHECK(c == 6 && c > GREEN);
    c = BLACK;
    CHECK(c < RED);
    CHECK(b == 7 && sizeof(byte) == 1);
    n1.v = 1; n1.next = &n2; n2.v = 2; n2.next = 0;
    CHECK(n1.next->v == 2 && n1.next->next == 0);
    CHECK(sizeof(vector) == 6 && v[2] == 3);
    CHECK(f(5L) == -5L);
    switch (c) {
    case BLACK: c = WHITE; break;
    default: c = RED;
    }
    CHECK(c == WHITE);
    return report("enum_typedef");
}
