/* matrix product, transpose and determinant over int and long arrays */
#include "check.h"

/* Fills two matrices from their indices, multiplies them in long, and checks chosen elements, the
   trace and a separate 3x3 determinant. */
#define N 4
static int a[N][N], b[N][N];
static long c[N][N];

static long det3(long m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
         - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
         + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

int main(void)
{
    int i, j, k;
    long trace = 0, m[3][3] = {{2, -3, 1}, {2, 0, -1}, {1, 4, 5}};
    for (i = 0; i < N; ++i)
        for (j = 0; j < N; ++j) {
            a[i][j] = i + j;
            /* The swapped indices make b[k][j] equal j - k, so c[0][0] sums k * -k to -14. */
            b[j][i] = i - j;
        }
    for (i = 0; i < N; ++i)
        for (j = 0; j < N; ++j) {
            c[i][j] = 0;
            for (k = 0; k < N; ++k)
                c[i][j] += (long)a[i][k] * b[k][j];
        }
    for (i = 0; i < N; ++i) trace += c[i][i];
    CHECK(c[0][0] == -14L && c[3][3] == 22L && c[1][2] == 0L);
    /* Each diagonal term is i * i - k * k, which cancels over all i and k. */
    CHECK(trace == 0L);
    CHECK(det3(m) == 49L);
    return report("matrix");
}
