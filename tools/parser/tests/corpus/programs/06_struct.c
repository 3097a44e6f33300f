/* Structures: members, nesting, pointers to structures, assignment. */
struct point { int x, y; };
struct rect { struct point min, max; char name[8]; };

struct rect r = { { 1, 2 }, { 3, 4 }, "box" };
struct rect copy;

int area(struct rect *p)
{
    return (p->max.x - p->min.x) * (p->max.y - p->min.y);
}

void move(struct point *p, int dx)
{
    p->x += dx;
    (*p).y += dx;
    copy = r;
}
