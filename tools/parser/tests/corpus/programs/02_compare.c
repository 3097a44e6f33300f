/* Comparisons and logical operators in conditions and values. */
int a, b;
long x, y;

int compare(void)
{
    int r = 0;
    if (a < b) r++;
    if (a <= b && x > y) r += 2;
    if (a == b || x != y) r += 4;
    if (!(a >= b)) r += 8;
    r = (a < b) + (x == y);
    return r ? r : -1;
}
