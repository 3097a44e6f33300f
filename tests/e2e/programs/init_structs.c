/* static initialisers of structures and unions: nested, partial, arrays of structures, bit-fields, the first union member */
#include "check.h"

/* Initialises static structures and unions, some only in part, and has main read the members back.
   Members and elements without a value must be zero. */
struct point { int x, y; };
struct shape { char kind; struct point corner[2]; long colour; };
struct bits { unsigned a : 3; unsigned b : 5; unsigned c : 8; };
union value { long l; char c[4]; };

struct point origin = {0, 0};
struct point pts[3] = {{1, 2}, {3, 4}};
struct shape box = {'b', {{-1, -2}, {10, 20}}, 0xff00ffL};
struct shape partial = {'p'};
struct bits flags = {5, 17, 200};
/* A plain initialiser goes to the first member, here the long. */
union value v = {0x41424344L};
struct { int n; const char *s; } table[] = {{1, "a"}, {2, "bb"}, {3, "ccc"}};

int main(void)
{
    CHECK(origin.x == 0 && origin.y == 0);
    CHECK(pts[1].x == 3 && pts[1].y == 4 && pts[2].x == 0 && pts[2].y == 0);
    CHECK(box.kind == 'b' && box.corner[0].y == -2 && box.corner[1].x == 10 && box.colour == 0xff00ffL);
    CHECK(partial.kind == 'p' && partial.corner[1].y == 0 && partial.colour == 0L);
    CHECK(flags.a == 5 && flags.b == 17 && flags.c == 200);
    /* 'A' is 0x41, the highest byte of the long, so this check expects the high byte at the lowest
       address. */
    CHECK(v.c[0] == 'A' && v.c[3] == 'D');
    CHECK(sizeof table / sizeof table[0] == 3 && table[2].n == 3 && table[1].s[1] == 'b');
    return report("init_structs");
}
