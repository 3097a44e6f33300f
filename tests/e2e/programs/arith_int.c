/* int and unsigned int operators (16 bits) */
#include "check.h"

/* Checks 16-bit signed and unsigned operators on values returned by vi and vu, including results
   that wrap at 65536. Division truncates toward zero and a right shift of a negative int rounds
   down. The closing block then runs the compound assignments and steps on one variable. */
int vi(int v) { return v; }
unsigned vu(unsigned v) { return v; }

int main(void)
{
    int a = vi(1234), b = vi(-57), z = vi(0);
    unsigned ua = vu(40000u), ub = vu(300u);

    CHECK(a + b == 1177);
    CHECK(a - b == 1291);
    CHECK(a * b == -4802);          /* -70338 wraps to 16 bits */
    CHECK(a / b == -21);
    /* The quotient truncates to -21, and 1234 - (-21 * -57) leaves 37. */
    CHECK(a % b == 37);
    CHECK(-a / 7 == -176);
    CHECK(-a % 7 == -2);
    CHECK((a & b) == 1218);
    CHECK((a | b) == -41);
    CHECK((a ^ b) == (1234 ^ -57));
    CHECK((a ^ b) == -1259);
    CHECK(~a == -1235);
    CHECK(-b == 57);
    CHECK(!z == 1);
    CHECK(!a == 0);
    CHECK(a << 3 == 9872);
    CHECK(a << 6 == 13440);         /* 78976 wraps */
    CHECK(b >> 2 == -15);           /* arithmetic shift */
    CHECK(a >> 4 == 77);
    CHECK(vi(32767) + vi(1) == -32768);
    CHECK(vi(-32768) - vi(1) == 32767);
    CHECK(ua + ub == 40300u);
    CHECK(ua * 2u == 14464u);
    CHECK(ua / ub == 133u);
    CHECK(ua % ub == 100u);
    CHECK(ua >> 3 == 5000u);
    CHECK(ua << 1 == 14464u);
    /* 300 - 40000 is -39700, which becomes 25836 when 65536 is added. */
    CHECK(ub - ua == 25836u);
    CHECK(ua > ub);
    /* 40000 has bit 15 set, so as a signed int it reads -25536. */
    CHECK((int)ua < 0);
    CHECK(a > b && b < a && a >= 1234 && a <= 1234 && a != b);
    CHECK(!(a == b));
    CHECK(vu(65535u) + 1u == 0u);
    CHECK(sizeof(int) == 2 && sizeof(unsigned) == 2);
    CHECK(-1 < 0 && (unsigned)-1 == 65535u);
    CHECK(vi(-7) / 2 == -3 && vi(-7) % 2 == -1);
    CHECK(vi(7) / -2 == -3 && vi(7) % -2 == 1);
    CHECK(vu(65535u) / 255u == 257u);
    CHECK(vi(100) * vi(100) == 10000);
    CHECK(vi(300) * vi(300) == 24464);     /* 90000 - 65536 */
    {
        /* Each line starts from the x the line before it left, so changing one step shifts the
           values expected after it. */
        int x = 10;
        x += 5;  CHECK(x == 15);
        x -= 20; CHECK(x == -5);
        x *= -3; CHECK(x == 15);
        x /= 4;  CHECK(x == 3);
        x %= 2;  CHECK(x == 1);
        x <<= 9; CHECK(x == 512);
        x >>= 3; CHECK(x == 64);
        x |= 3;  CHECK(x == 67);
        /* 67 is binary 1000011, so the mask 6 keeps just bit 1. */
        x &= 6;  CHECK(x == 2);
        x ^= 15; CHECK(x == 13);
        CHECK(x++ == 13 && x == 14);
        CHECK(++x == 15);
        CHECK(x-- == 15 && x == 14);
        CHECK(--x == 13);
    }
    return report("arith_int");
}
