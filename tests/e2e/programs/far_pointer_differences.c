/* differences of pointers to @far objects where a pointer is computed (a
   function's result, an element's address, a sum, a conditional): the
   difference is one of addresses, whatever registers the pointer came in */
#include "check.h"

struct rec { char tag; int value; long pad; };

@far struct rec recs[12] = {{'a', 1, 0L}, {'b', 2, 0L}, {'c', 3, 0L}};
@far char text[40] = "far text";

static @far char *char_at(int i) { return text + i; }
static @far struct rec *rec_at(long i) { return &recs[i]; }
static int vi(int v) { return v; }

int main(void)
{
    @far struct rec *kept = rec_at(vi(5));
    signed char k = (signed char)vi(9);
    CHECK(char_at(vi(4)) - text == 4 && char_at(vi(21)) - char_at(vi(1)) == 20);
    CHECK(text - char_at(vi(3)) == -3 && char_at(vi(6)) - (text + 2) == 4);
    CHECK(rec_at(vi(7)) - recs == 7 && rec_at(vi(7)) - kept == 2 && kept - rec_at(vi(2)) == 3);
    CHECK(&recs[k] - recs == 9 && &recs[vi(4)] - &recs[1] == 3 && &text[k] - text == 9);
    CHECK((vi(1) ? kept : recs) - recs == 5 && (kept + k) - recs == 14 && kept - recs == 5);
    return report("far_pointer_differences");
}
