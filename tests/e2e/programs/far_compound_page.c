/* compound assignments to far elements made by a library routine (the
   element's address in Y) set the page register first, even where the
   next statement sets it again: each function below starts with the
   window showing another page; and a far element read again after the
   program wrote the page register through its address */
/* targets: 3 */
#include "check.h"

#define RPAGE_REG (*(volatile unsigned char *)0x16)

@far float ff[3] = {1.5f, 2.5f, 3.5f};
@far long fl[3] = {10L, 20L, 30L};
@far double fd[3] = {1.5, 2.5, 3.5};
@far struct rec { int n; long v; float f; } fr[2] = {{1, 100L, 4.0f}, {2, 200L, 8.0f}};
@far int marker;
@far int counts[3] = {4, 5, 6};

static long lv = 3L;
static float fv = 2.0f;

static void add_float(int k) { ff[k] += fv; marker = 1; }
static void mul_long(int k) { fl[k] *= k; marker = 2; }
static void div_long(int k) { fl[k] /= lv; marker = 3; }
static void sub_member(int k) { fr[k].v -= lv; marker = 4; }
static void div_member(int k) { fr[k].f /= fv; marker = 5; }
static void add_double(int k) { fd[k] += 2.0; marker = 6; }
static int read_twice(int k)
{
    int first = counts[k];
    RPAGE_REG = 0xfd;
    return first * 10 + counts[k];
}

int main(void)
{
    RPAGE_REG = 0xfd;
    add_float(1);
    CHECK(ff[1] == 4.5f && ff[0] == 1.5f && marker == 1);
    RPAGE_REG = 0xfd;
    mul_long(2);
    CHECK(fl[2] == 60L && fl[1] == 20L && marker == 2);
    RPAGE_REG = 0xfd;
    div_long(1);
    CHECK(fl[1] == 6L && marker == 3);
    RPAGE_REG = 0xfd;
    sub_member(1);
    CHECK(fr[1].v == 197L && fr[0].v == 100L && marker == 4);
    RPAGE_REG = 0xfd;
    div_member(0);
    CHECK(fr[0].f == 2.0f && fr[1].f == 8.0f && marker == 5);
    RPAGE_REG = 0xfd;
    add_double(2);
    CHECK(fd[2] == 5.5 && marker == 6);
    CHECK(read_twice(1) == 55 && read_twice(2) == 66);
    return report("far_compound_page");
}
