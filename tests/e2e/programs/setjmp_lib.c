/* setjmp and longjmp: back across frames, from paged (@far) code and with
   the program page changed before the jump, many times without losing
   stack */
#include "check.h"
#include <setjmp.h>

static jmp_buf env, far_env;
static int depth_reached;

static void dive(int depth)
{
    char pad[9];
    pad[0] = (char)depth;
    depth_reached = depth + pad[0] - depth;
    if (depth == 12)
        longjmp(env, depth);
    dive(depth + 1);
}

static void jump_zero(void) { longjmp(env, 0); }

/* Called from paged code: the program page is another one here. */
static void leave_far(int page)
{
    *(volatile unsigned char *)0x30 = (unsigned char)page;  /* PPAGE */
    longjmp(far_env, 77);
}

@far static int far_inner(int n)
{
    if (n > 0)
        return far_inner(n - 1) + 1;
    leave_far(0x31);
    return -1;
}

@far static int far_caller(void)
{
    volatile int stage = 1;
    int r = setjmp(far_env);
    if (r == 0) {
        stage = 2;
        far_inner(3);
        return -1;
    }
    return r * 10 + stage;  /* 772 */
}

int main(void)
{
    volatile int count = 0;
    int r, i;
    char here;
    char *sp_before = &here;

    r = setjmp(env);
    if (r == 0) {
        ++count;
        dive(0);
    }
    CHECK(r == 12 && depth_reached == 12 && count == 1);

    r = setjmp(env);
    if (r == 0)
        jump_zero();
    CHECK(r == 1);  /* longjmp with 0 gives 1 */

    for (i = 0; i < 2000; ++i) {  /* the stack comes back each time */
        if (setjmp(env) == 0)
            dive(10);
    }
    {
        char there;
        CHECK(&there <= sp_before && sp_before - &there < 64);
    }

    CHECK(far_caller() == 772);
    CHECK(far_caller() == 772);
    return report("setjmp_lib");
}
