/* Typedefs of scalars, structures, arrays and pointers. */
typedef unsigned char byte;
typedef struct node { struct node *next; int value; } node;
typedef int vector[3];
typedef node *link;

/* The first node links to the second, whose null next ends the list: sum(nodes) gives (1 + 2) + 2
   + 0 = 5. */
node nodes[2] = { { &nodes[1], 1 }, { 0, 2 } };
vector origin = { 0, 0, 0 };

int sum(link p)
{
    int total = 0;
    byte count = 0;
    for (; p; p = p->next) { total += p->value; count++; }
    return total + count + origin[2];
}
