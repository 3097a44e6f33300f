/* conversions between integers and float/double, and float <-> double */
#include "check.h"

int vi(int v) { return v; }
long vl(long v) { return v; }
float vf(float v) { return v; }
double vd(double v) { return v; }

int main(void)
{
    float f;
    double d;
    int i;
    unsigned u;
    long l;
    unsigned long ul;
    signed char c;

    f = vi(-1234);          CHECK(f == -1234.0f);
    f = (unsigned)vi(-1);   CHECK(f == 65535.0f);
    f = vl(16777217L);      CHECK(f == 16777216.0f);    /* rounds to even */
    f = vl(-100000L);       CHECK(f == -100000.0f);
    d = vl(2147483647L);    CHECK(d == 2147483647.0);
    d = (unsigned long)vl(-1L); CHECK(d == 4294967295.0);
    d = vi(-32768);         CHECK(d == -32768.0);
    i = vf(-3.99f);         CHECK(i == -3);
    i = vd(32767.9);        CHECK(i == 32767);
    u = vf(65535.5f);       CHECK(u == 65535u);
    l = vd(-2147483648.0);  CHECK(l == -2147483647L - 1L);
    l = vf(123456.7f);      CHECK(l == 123456L);
    ul = vd(4294967295.0);  CHECK(ul == 4294967295UL);
    c = vf(-7.5f);          CHECK(c == -7);
    d = vf(0.1f);           CHECK(d != 0.1 && d > 0.1 && d < 0.1000001);
    f = vd(0.1);            CHECK(f == 0.1f);
    f = vd(1e40);           CHECK(f > 3e38f);           /* infinity */
    d = vf(1.5f);           CHECK(d == 1.5);
    f = vd(1.0000000596046448);  CHECK(f == 1.0f);     /* tie rounds to even */
    f = vd(1.0000001788139343);  CHECK(f == 1.0000002384185791f);
    CHECK((int)vd(-0.5) == 0 && (long)vd(1e9) == 1000000000L);
    CHECK(vi(3) / 2 * 1.0 == 1.0 && vi(3) / 2.0 == 1.5);
    CHECK(vi(7) + 0.5f == 7.5f && vl(7L) * 0.5 == 3.5);
    /* a cast to float rounds a long even where a double is made of it */
    d = (double)(float)vl(16777217L);                 CHECK(d == 16777216.0);
    d = (float)(unsigned long)vl(0x12345678L);        CHECK(d == 305419904.0);
    d = (double)(float)vl(-16777219L) + 1.0;          CHECK(d == -16777219.0);
    CHECK((float)vl(33554435L) == 33554436.0 && (double)(float)vi(-32767) == -32767.0);
    /* a quotient cast to its own type and then to another */
    f = (float)(double)(vd(10.0) / 4.0);              CHECK(f == 2.5f);
    d = (float)((double)(vf(1.0f) / 3.0));            CHECK(d == (double)(1.0f / 3.0f));
    return report("conv_float");
}
