/* @far data in paged RAM (RPAGE window): written, read back, and copied as structures */
/* targets: 3 */
#include "check.h"

@far int counters[8];
@far long totals[2] = {100000L, -1L};
@far struct rec { int id; char tag[4]; long v; } far_rec, far_copy;
static int near_value = 5;

int main(void)
{
    int i;
    struct rec r = {7, "abc", 123456L};
    for (i = 0; i < 8; ++i) counters[i] = i * near_value;
    CHECK(counters[7] == 35 && counters[0] == 0);
    totals[1] += totals[0];
    CHECK(totals[1] == 99999L);
    far_rec = r;
    far_copy = far_rec;
    CHECK(far_copy.id == 7 && far_copy.tag[2] == 'c' && far_copy.v == 123456L);
    r = far_copy;
    CHECK(r.v == 123456L && near_value == 5);
    return report("far_ram_data");
}
