/* long operators (32 bits) */
#include "check.h"

/* Checks 32-bit operators on values returned by vl, with carries and borrows between the two
   16-bit halves. The later checks chain compound assignments on x, each using the result of the
   one before. */
long vl(long v) { return v; }

int main(void)
{
    long a = vl(123456789L), b = vl(-9876L), z = vl(0L), x;

    CHECK(a + b == 123446913L);
    CHECK(a - b == 123466665L);
    CHECK(vl(54321L) * vl(-321L) == -17437041L);
    CHECK(vl(100000L) * vl(100000L) == 1410065408L);   /* wraps to 32 bits */
    CHECK(a / b == -12500L && a % b == 6789L);
    CHECK(-a / 1000L == -123456L && -a % 1000L == -789L);
    CHECK((a & b) == 123455748L);
    CHECK((a | b) == -8835L);
    CHECK((a ^ b) == -123464583L);
    CHECK(~a == -123456790L && -b == 9876L && !z && !!a);
    CHECK(a << 4 == 1975308624L);
    /* The product with 256 is 31604937984; taking off 7 * 2^32 leaves 1540166912. */
    CHECK(a << 8 == 1540166912L);
    CHECK(b >> 3 == -1235L && a >> 16 == 1883L);
    /* The smallest long is written as a subtraction because 2147483648 itself does not fit a
       32-bit long. */
    CHECK(vl(2147483647L) + vl(1L) == -2147483647L - 1L);
    CHECK(a > b && b < z && a >= a && b <= b && a != b && !(a == b));
    CHECK(vl(65536L) - 1L == 65535L && vl(65535L) + 1L == 65536L);
    CHECK(vl(0x12345678L) >> 8 == 0x123456L);
    CHECK(sizeof(long) == 4);
    x = 1000L;
    x += 70000L;  CHECK(x == 71000L);
    x -= 142000L; CHECK(x == -71000L);
    x *= 3L;      CHECK(x == -213000L);
    x /= -7L;     CHECK(x == 30428L);
    x %= 1000L;   CHECK(x == 428L);
    x <<= 20;     CHECK(x == 448790528L);
    x >>= 10;     CHECK(x == 438272L);
    x |= 0x10001L; CHECK(x == 503809L);
    x &= 0xffffL; CHECK(x == 45057L);
    /* Flipping bit 31 of 45057 sets the sign, giving 45057 - 2147483648. */
    x ^= 0x80000000L; CHECK(x == -2147438591L);
    CHECK(x++ == -2147438591L && x == -2147438590L);
    CHECK(--x == -2147438591L);
    return report("arith_long");
}
