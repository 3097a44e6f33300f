/* Conditional expressions, comma expressions and sizeof. */
int pick(int a, int b, int c)
{
    int r;
    r = a ? b : c;
    r = (a, b, c);
    r += a > b ? (a > c ? a : c) : (b > c ? b : c);
    return r + sizeof(long) + sizeof r;
}
