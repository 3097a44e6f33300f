/* Structures and unions: nesting, arrays of structures, pointers to them,
   a structure that points to itself, and a union. */
struct point { int x, y; };
struct rect { struct point a, b; char tag; long area; };
struct node { int value; struct node *next; };
union word { unsigned int w; unsigned char b[2]; };

struct rect frame;
struct node chain[2];
union word pair;

int main(void)
{
    struct rect r;
    struct rect *p = &frame;
    r.a.x = 1;
    p->b.y = r.a.x;
    chain[0].next = &chain[1];
    pair.w = 0x1234;
    return chain[0].next->value + p->b.y + pair.b[0] - 0x13;
}
