/* Statements lowered to labels, branches and switch tables. */
int x;
char *msg;
void f(void);

void loops(int n)
{
    for (n = 0; n < 3; n++)
        if (n == 1)
            continue;
    do {
        f();
    } while (x);
    for (;;) {
        if (++x > 9)
            break;
    }
again:
    if (x--)
        goto again;
    switch (n) {
    /* The labels run from 0 to 4, skip 5, take 6 and jump to 100, so the values form neither one
       unbroken range nor a fully scattered set. */
    case 0: case 1: case 2: case 3: case 4: case 6:
        x = n;
        break;
    case 100:
        msg = "hundred";
        break;
    default:
        msg = "";
    }
    _asm("nop");
    return;
}
