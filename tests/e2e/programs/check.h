/* Checks of the end-to-end programs: CHECK(expression) counts one check and
   prints the line of a failing one; report() prints the summary line and
   gives main's result (0 when every check held). */
#include <stdio.h>

static int checks_run;
static int checks_failed;

static void check_line(int ok, int line)
{
    ++checks_run;
    if (!ok) {
        ++checks_failed;
        printf("failed: line %d\n", line);
    }
}

#define CHECK(e) check_line((e) ? 1 : 0, __LINE__)

static int report(const char *name)
{
    printf("%s: %d checks, %d failed\n", name, checks_run, checks_failed);
    return checks_failed ? 10 : 0;
}
