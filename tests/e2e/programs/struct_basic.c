/* structure members, nesting, arrays of structures and pointers to them */
#include "check.h"

/* Fills nested structures by name and through a pointer into an array, then checks values, sizes
   and byte offsets. */
struct point { int x, y; };
struct rect { struct point a, b; char tag; long area; };

static int width(const struct rect *r) { return r->b.x - r->a.x; }

int main(void)
{
    struct rect r;
    struct rect list[3];
    struct rect *p = &list[1];
    int i;

    r.a.x = 1; r.a.y = 2; r.b.x = 11; r.b.y = 22; r.tag = 'r';
    r.area = (long)(r.b.x - r.a.x) * (r.b.y - r.a.y);
    CHECK(r.area == 200L);
    CHECK(width(&r) == 10);
    CHECK(r.tag == 'r');
    /* Members are packed without padding: two points of 4 bytes, one for tag and 4 for area make
       13, which also puts area at offset 9. */
    CHECK(sizeof(struct point) == 4 && sizeof(struct rect) == 13);
    for (i = 0; i < 3; ++i) {
        list[i].a.x = i;
        list[i].b.x = 10 * i;
        list[i].area = 1000L * i;
    }
    CHECK(p->a.x == 1 && p->b.x == 10 && p->area == 1000L);
    ++p;
    /* list[2] runs from 2 to 20, hence 18. */
    CHECK(p->area == 2000L && width(p) == 18);
    CHECK(p - list == 2);
    p->b.y = -5;
    CHECK(list[2].b.y == -5);
    CHECK((char *)&r.b - (char *)&r == 4);
    CHECK((char *)&r.area - (char *)&r == 9);
    return report("struct_basic");
}
