/* initialised automatic objects: scalars from expressions, arrays, structures, strings; each call starts afresh */
#include "check.h"

/* Checks that automatic objects are initialised again on each call: once changes its copy of the
   string, and the second call must still see the original initialisers. */
struct pair { int a; long b; };

static int once(int n)
{
    int sum = n * 2;
    int arr[4] = {n, n + 1, n + 2};
    struct pair p = {n, n * 100000L};
    char text[] = "xyz";
    text[0] = 'a' + n;
    sum += arr[0] + arr[1] + arr[2] + arr[3];
    return sum + (int)(p.b / 100000L) + text[0] + (text[1] == 'y');
}

int main(void)
{
    float f = 1.5f;
    double d = f * 2;
    long l = -70000L;
    unsigned char uc = 300 - 100;
    /* The terms are sum, the elements of arr (1 + 2 + 3 + 0), p.b / 100000, text[0] and the test
       of text[1]. */
    CHECK(once(1) == 2 + 6 + 1 + 'b' + 1);
    CHECK(once(2) == 4 + 9 + 2 + 'c' + 1);
    CHECK(d == 3.0 && l == -70000L && uc == 200);
    return report("init_locals");
}
