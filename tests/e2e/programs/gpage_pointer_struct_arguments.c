/* targets: 3 */
/* structures of every size passed by value from @gpage data read through a
   near @gpage pointer (a parameter, a local kept across a call, an element
   through it), first or later among the arguments, to near and @far
   functions: the copy reads the structure with global loads through an
   index register */
#include "check.h"

struct b1 { char c; };
struct b3 { char c; int k; };
struct b4 { long l; };
struct b5 { char c; long l; };
struct b12 { char c[12]; };

@gpage struct b1 g1[2] = {{1}, {2}};
@gpage struct b3 g3[2] = {{3, 300}, {4, 400}};
@gpage struct b4 g4[2] = {{70000L}, {-5L}};
@gpage struct b5 g5[2] = {{5, 500000L}, {6, 600000L}};
@gpage struct b12 g12[2] = {{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}}};

static long sum1(struct b1 s) { return s.c; }
static long sum3(int k, struct b3 s) { return s.c * 1000L + s.k + k; }
static long sum4(struct b4 s, int k) { return s.l + k; }
static long sum5(struct b5 s) { return s.c + s.l; }
@far static long fsum5(int k, struct b5 s) { return s.c + s.l + k; }
static long sum12(struct b12 s) { return s.c[0] * 100L + s.c[11]; }
static struct b5 make(int k) { struct b5 r; r.c = (char)k; r.l = k; return r; }

static long through(@gpage struct b5 *p) { return sum5(*p); }
static long through_second(int k, @gpage struct b3 *p) { return sum3(k, *p); }
static long through_small(@gpage struct b1 *p) { return sum1(*p); }
static long through_word(@gpage struct b4 *p) { return sum4(*p, 1); }
static long through_far(@gpage struct b5 *p) { return fsum5(2, *p); }
static long through_big(@gpage struct b12 *p) { return sum12(*p); }

int main(void)
{
    @gpage struct b5 *p5 = &g5[1];
    @gpage struct b12 *p12 = &g12[0];
    int i = 1;
    CHECK(through(&g5[0]) == 500005L);
    CHECK(through_second(7, &g3[1]) == 4407L);
    CHECK(through_small(&g1[1]) == 2L);
    CHECK(through_word(&g4[0]) == 70001L);
    CHECK(through_far(&g5[1]) == 600008L);
    CHECK(through_big(&g12[1]) == 1201L);
    CHECK(make(3).l == 3L);
    CHECK(sum5(*p5) == 600006L);
    CHECK(sum12(*p12) == 112L);
    CHECK(sum12(p12[i]) == 1201L);
    return report("gpage_pointer_struct_arguments");
}
