/* sizes of the basic types, pointers, arrays and structures on this target */
#include "check.h"

/* Compares sizeof with the sizes expected on the target, where structures have no padding: mixed
   takes 1 + 2 + 4 = 7 bytes. */
struct mixed { char c; int i; long l; };
struct chars { char a, b, c; };
union u { char c; long l; double d; };

int main(void)
{
    int arr[7];
    char *p;
    CHECK(sizeof(char) == 1 && sizeof(short) == 2 && sizeof(int) == 2 && sizeof(long) == 4);
    CHECK(sizeof(float) == 4 && sizeof(double) == 8);
    CHECK(sizeof(char *) == 2 && sizeof(int (*)(void)) == 2 && sizeof p == 2);
    CHECK(sizeof arr == 14 && sizeof arr[0] == 2 && sizeof(arr) / sizeof(arr[0]) == 7);
    CHECK(sizeof(struct mixed) == 7 && sizeof(struct chars) == 3 && sizeof(union u) == 8);
    /* The string counts its terminating zero, and a character constant is an int in C, hence 2. */
    CHECK(sizeof("abc") == 4 && sizeof 'a' == 2);
    CHECK(sizeof(1L) == 4 && sizeof(1.0f) == 4 && sizeof(1.0) == 8 && sizeof(1u) == 2);
    return report("sizeof_types");
}
