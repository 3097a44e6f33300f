/* targets: 3 */
/* structures copied through far pointers into paged RAM and through global far pointers (the run-time's block copies through RPAGE and GPAGE);
   a source reached through a far pointer read through another far pointer is pushed before the destination takes X:D */
#include "check.h"

struct block { int a[6]; char tag; };
@far struct block fb1, fb2;
@gpage struct block gb1, gb2;

static void far_copy(@far struct block *d, @far struct block *s) { *d = *s; }
static void global_copy(@far @gpage struct block *d, @far @gpage struct block *s) { *d = *s; }

struct pair { int k; long v; };
static struct pair p1 = {1, 100000L}, p2 = {2, -7L};
static struct pair @far *pp1 = &p1;
static struct pair @far *pp2 = &p2;
static struct pair @far * @far *ppp2 = &pp2;
static struct pair @far * @far *ppp1 = &pp1;

int main(void)
{
    int i, sum = 0;
    for (i = 0; i < 6; ++i) fb1.a[i] = i * 111;
    fb1.tag = 'F';
    far_copy(&fb2, &fb1);
    for (i = 0; i < 6; ++i) sum += fb2.a[i];
    CHECK(sum == 111 * 15 && fb2.tag == 'F');
    fb1.a[5] = -1;
    CHECK(fb2.a[5] == 555 && fb1.a[5] == -1);
    for (i = 0; i < 6; ++i) gb1.a[i] = 1000 - i;
    gb1.tag = 'G';
    global_copy(&gb2, &gb1);
    CHECK(gb2.a[0] == 1000 && gb2.a[5] == 995 && gb2.tag == 'G');
    gb1.tag = 'x';
    CHECK(gb2.tag == 'G' && gb1.tag == 'x');

    *pp1 = **ppp2;
    CHECK(p1.k == 2 && p1.v == -7L);
    p2.k = 9;
    **ppp1 = **ppp2;
    CHECK(p1.k == 9 && p1.v == -7L && p2.k == 9);
    return report("far_struct_copy");
}
