/* Variable argument lists in prototypes and calls. */
int printf(const char *format, ...);
int count(int n, ...);

int report(int a, long b)
{
    printf("%d %ld\n", a, b);
    return count(3, a, b, 'c');
}
