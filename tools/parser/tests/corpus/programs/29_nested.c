/* Nested control flow with shadowed names. */
int x = 1;

int nest(int n)
{
    int x = x + n;
    while (n > 0) {
        int y = n;
        if (y & 1) {
            int x = y * 3;
            n -= x;
        } else if (y & 2) {
            n -= 2;
        } else {
            /* Both low bits of y are clear here, so 4 and 8 meet their cases, while 12 and 16
               reach default, which ends the loop. */
            switch (y & 12) {
            case 4: n--; break;
            case 8: { int z = 2; n -= z; } break;
            default: n = 0;
            }
        }
    }
    return x;
}
