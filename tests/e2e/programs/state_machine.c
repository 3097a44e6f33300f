/* a table-driven state machine: a switch inside a loop and a table of handler functions */
#include "check.h"

/* Reads the first decimal number in a string in two ways: through handlers picked by the current
   state, which share total and digits, and through a switch that keeps everything local. */
enum state { IDLE, NUMBER, DONE };

static int digits, total;
static enum state on_idle(char c) { if (c >= '0' && c <= '9') { total = c - '0'; digits = 1; return NUMBER; } return IDLE; }
static enum state on_number(char c)
{
    if (c >= '0' && c <= '9') { total = total * 10 + (c - '0'); ++digits; return NUMBER; }
    return DONE;
}
/* Indexed by enum state, so the order must follow it; DONE has no entry and must be ruled out
   before the call. */
static enum state (*const handlers[2])(char) = {on_idle, on_number};

static int scan_switch(const char *s)
{
    enum state st = IDLE;
    int value = 0;
    while (*s && st != DONE) {
        char c = *s++;
        switch (st) {
        case IDLE:
            if (c >= '0' && c <= '9') { value = c - '0'; st = NUMBER; }
            break;
        case NUMBER:
            if (c >= '0' && c <= '9') value = value * 10 + c - '0';
            else st = DONE;
            break;
        default:
            break;
        }
    }
    return value;
}

int main(void)
{
    enum state st = IDLE;
    const char *s = "ab 1234;";
    while (*s && st != DONE) st = handlers[st](*s++);
    /* The ';' brings st to DONE; a string ending in a digit would leave it at NUMBER. */
    CHECK(total == 1234 && digits == 4 && st == DONE);
    CHECK(scan_switch("x=987 y") == 987 && scan_switch("none") == 0);
    return report("state_machine");
}
