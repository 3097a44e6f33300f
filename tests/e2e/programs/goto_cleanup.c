/* goto forwards and backwards, out of nested loops and into a shared clean-up */
#include "check.h"

static int cleanups;

static int find(int grid[3][3], int v, int *row, int *col)
{
    int i, j;
    for (i = 0; i < 3; ++i)
        for (j = 0; j < 3; ++j)
            if (grid[i][j] == v) goto found;
    cleanups++;
    return 0;
found:
    *row = i;
    *col = j;
    cleanups++;
    return 1;
}

int main(void)
{
    int grid[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    int r = -1, c = -1, n = 0;
    CHECK(find(grid, 6, &r, &c) && r == 1 && c == 2);
    CHECK(!find(grid, 10, &r, &c) && cleanups == 2);
loop:
    n += 2;
    if (n < 9) goto loop;
    CHECK(n == 10);
    return report("goto_cleanup");
}
