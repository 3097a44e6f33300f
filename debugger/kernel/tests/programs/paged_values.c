/* targets: 3 */
/* HCS12X data at global addresses for the evaluator's oracle: far data
   behind the RPAGE window, global data reached through GPAGE, and a
   function in a flash page behind the program window that prints them as
   "<letter> <expression>=<value>" and stops at checkpoint(). */
#include <stdio.h>

struct sample { char tag; long count; unsigned low : 4; unsigned high : 7; };

@far int far_table[4] = {-11, 22, -33, 44};
@far struct sample far_sample = {'z', -123456, 9, 100};
@far char far_text[] = "paged";
@gpage int g_table[3] = {1001, -1002, 1003};
@gpage long g_long = -70000;
@gpage const int g_const = 4321;
int near_int = -5;
int calls;
@far int far_calls;

void checkpoint(void)
{
    ++calls;
    ++far_calls;
}

@far long in_page(int count, long base)
{
    long total = base + count;
    int i;
    for (i = 0; i < 4; ++i)
        total += far_table[i];
    printf("- count=%d\n", count);
    printf("- base=%ld\n", base);
    printf("- total=%ld\n", total);
    printf("- far_table[0]=%d\n", far_table[0]);
    printf("- far_table[3]=%d\n", far_table[3]);
    printf("- far_sample.tag=%d\n", far_sample.tag);
    printf("- far_sample.count=%ld\n", far_sample.count);
    printf("- far_sample.low=%u\n", far_sample.low);
    printf("- far_sample.high=%u\n", far_sample.high);
    printf("s far_text=%s\n", far_text);
    printf("- g_table[1]=%d\n", g_table[1]);
    printf("- g_table[2]-g_table[0]=%d\n", g_table[2] - g_table[0]);
    printf("- g_long=%ld\n", g_long);
    printf("- g_const=%d\n", g_const);
    printf("- near_int=%d\n", near_int);
    checkpoint();
    return total;
}

int main(void)
{
    in_page(3, 40000L);
    printf("- g_table[0]=%d\n", g_table[0]);
    printf("- far_table[1]=%d\n", far_table[1]);
    checkpoint();
    return 0;
}
