/* volatile objects are read and written as often as the program says; const objects keep their values */
#include "check.h"

static volatile int counter;
static const int limits[3] = {5, 10, 15};
static const char *const message = "const";

static void tick(void) { counter++; }

int main(void)
{
    int i, seen = 0;
    volatile long vl = 0L;
    for (i = 0; i < limits[1]; ++i) {
        tick();
        seen += counter;
    }
    CHECK(counter == 10 && seen == 55);
    vl += 70000L;
    vl += 70000L;
    CHECK(vl == 140000L);
    CHECK(limits[2] == 15 && message[4] == 't');
    return report("volatile_const");
}
