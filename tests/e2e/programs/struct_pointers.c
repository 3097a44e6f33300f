/* structures changed through pointers passed to functions; member arrays; pointers to members */
#include "check.h"

/* Updates accounts through pointers: transfer makes two deposits, one negative, so both sides are
   logged in history, while balance_of lets the caller change a balance without a log entry. */
struct account { char name[8]; long balance; int history[4]; int count; };

static void deposit(struct account *a, long amount)
{
    a->balance += amount;
    /* The mask keeps the slot within 0 to 3, so a fifth deposit overwrites the first while count
       keeps growing. */
    a->history[a->count++ & 3] = (int)amount;
}
static long *balance_of(struct account *a) { return &a->balance; }
static void transfer(struct account *from, struct account *to, long v)
{
    deposit(from, -v);
    deposit(to, v);
}

int main(void)
{
    struct account acc[2] = {{"alice", 1000L}, {"bob", 0L}};
    struct account *p = acc;
    deposit(p, 500L);
    transfer(&acc[0], &acc[1], 1200L);
    CHECK(acc[0].balance == 300L && acc[1].balance == 1200L);
    CHECK(acc[0].count == 2 && acc[0].history[1] == -1200 && acc[1].history[0] == 1200);
    *balance_of(&acc[1]) -= 200L;
    CHECK(acc[1].balance == 1000L);
    CHECK((p + 1)->name[2] == 'b' && p->name[4] == 'e');
    return report("struct_pointers");
}
