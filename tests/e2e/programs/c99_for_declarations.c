/* Under -pc99: a declaration in a for statement's first clause lives as
   long as the loop, and array parameters take qualifiers, static and *. */
/* options: -pc99 */
#include <stdio.h>

int sum(int n, int x[const *]);
int weigh(int x[static 3], int y[restrict 3], const int z[const restrict 3]);

int sum(int n, int x[const])
{
    int s = 0;
    for (int i = 0; i < n; i++)
        s += x[i];
    return s;
}

int weigh(int x[static 3], int y[restrict 3], const int z[const restrict 3])
{
    int s = 0;
    for (int i = 0, w = 1; i < 3; ++i, w *= 10)
        s += (x[i] + y[i] + z[i]) * w;
    return s;
}

int main(void)
{
    int a[4] = {1, 2, 3, 4};
    int * restrict p = a;
    int i = 100;
    int n = 0;
    for (int i = 0; i < 10; i++) {
        if (i == 2) continue;
        if (i == 6) break;
        n += i;
    }
    printf("%d %d\n", i, n);
    for (long k = 70000; k < 70003; k++)
        printf("%ld\n", k);
    for (int j = 0; j < 2; j++)
        for (int j = 5; j < 7; j++)
            printf("%d", j);
    printf("\n%d %d\n", sum(4, p), weigh(a, a + 1, a));
    return 0;
}
