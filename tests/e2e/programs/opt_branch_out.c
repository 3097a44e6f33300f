/* options: -ga */
/* A branch, and a jump, to a label whose first instruction jumps out of the
   function go out themselves (the jump left behind goes with the label). The
   assembly below is optimised like compiled code (-ga). */
#include "check.h"

int chosen;
char flag;

void set_two(void) { chosen = 2; }
void set_three(void) { chosen = 3; }

static void pick(void)
{
    _asm("\ttst\t_flag\n\tbeq\tWa\n\tldd\t#1\n\tstd\t_chosen\n\trts\nWa:\n\tjmp\t_set_two\n");
}

static void pick_again(void)
{
    _asm("\ttst\t_flag\n\tbne\tXa\n\tldd\t#1\n\tstd\t_chosen\n\tbra\tXb\nXa:\n\tldd\t#4\n\tstd\t_chosen\n\trts\n"
         "Xb:\n\tjmp\t_set_three\n");
}

int main(void)
{
    flag = 1;
    pick();
    CHECK(chosen == 1);
    flag = 0;
    pick();
    CHECK(chosen == 2);
    pick_again();
    CHECK(chosen == 3);
    flag = 1;
    pick_again();
    CHECK(chosen == 4);
    return report("opt_branch_out");
}
