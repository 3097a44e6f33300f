/* pointers to pointers, arrays of pointers, pointers to arrays */
#include "check.h"

static char *words[] = {"zero", "one", "two", "three"};

static void set(int **pp, int *target) { *pp = target; }

int main(void)
{
    int x = 5, y = 6, *p = &x, **pp = &p;
    int grid[2][3] = {{1, 2, 3}, {4, 5, 6}};
    int (*row)[3] = grid;
    char **w = words;

    CHECK(**pp == 5);
    *pp = &y;
    CHECK(*p == 6);
    set(&p, &x);
    CHECK(p == &x && **pp == 5);
    **pp = 9;
    CHECK(x == 9);
    CHECK(row[1][2] == 6 && (*(row + 1))[0] == 4);
    /* A step of row covers a whole row of three ints, so **row is now grid[1][0]. */
    ++row;
    CHECK(**row == 4);
    CHECK(w[2][1] == 'w' && *w[3] == 't' && *(*(w + 1) + 2) == 'e');
    /* From the last word, index -3 is still inside the array and reaches "zero". */
    w += 3;
    CHECK(**w == 't' && w[-3][0] == 'z');
    return report("pointer_pointer");
}
