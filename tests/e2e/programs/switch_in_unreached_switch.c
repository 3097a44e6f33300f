/* A switch inside a switch that is never entered (it follows a return or an
   endless loop) but that a goto reaches through a label: the inner switch
   is written whole, its table and its cases, and its end leads on. */
#include "check.h"

static int n;

static int sparse_inner(int a, int b)
{
    n = 0;
    if (a) goto in;
    return 1;
    switch (b) {
    case 2:
        n = 1;
    in:
        switch (b) {
        case 5: n += 50; break;
        case 600: n += 60; break;
        case 7: n += 7;
        }
        n += 1000;
    case 3:
        n += 3;
        break;
    case 4:
        n = 4;
        break;
    }
    return n;
}

static int byte_inner(int a, signed char b)
{
    n = 0;
    if (a) goto in;
    for (;;)
        ;
    switch (b) {
    case 2:
        n = 1;
    in:
        switch (b) {
        case 5: n += 50; break;
        case 6: n += 60; break;
        case 7: n += 7;
        }
        n += 1000;
        switch (a) {
        case 1: n += 10000; break;
        case 2: break;
        case 300: n = 9;
        }
    case 3:
        n += 3;
        break;
    case 4:
        n = 4;
        break;
    }
    return n;
}

/* never called: only written */
int dead_loop_then_switch(int a, unsigned u)
{
    int k = 0;
    if (1) return 1;
    switch (a) {
    case 2:
        while (k <= 7) {
        }
        switch (u) {
        case 256:
        case 61992u:
            n++;
        }
    case 4:
        n += 2;
    }
    return 0;
}

int main(void)
{
    CHECK(sparse_inner(0, 5) == 1);
    CHECK(sparse_inner(1, 5) == 1053);
    CHECK(sparse_inner(1, 600) == 1063);
    CHECK(sparse_inner(1, 7) == 1010);
    CHECK(sparse_inner(1, 3) == 1003);
    CHECK(byte_inner(1, 5) == 11053);
    CHECK(byte_inner(2, 6) == 1063);
    CHECK(byte_inner(300, 7) == 12);
    return report("switch_in_unreached_switch");
}
