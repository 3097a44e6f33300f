/* Multi-dimensional arrays, brace elision and sizes from initialisers. */
int grid[3][4] = { { 1, 2, 3, 4 }, { 5, 6 }, 9, 10, 11 };
char rows[][6] = { "one", "three", "five" };
long partial[5] = { 1, 2 };

int trace(void)
{
    int i, t = 0;
    for (i = 0; i < 3; i++) t += grid[i][i];
    return t + rows[1][0] + (int)partial[1] + sizeof rows;
}
