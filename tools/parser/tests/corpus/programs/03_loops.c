/* Every loop form with break and continue. */
int sum;

void loops(int n)
{
    int i;
    for (i = 0; i < n; i++) {
        if (i & 1) continue;
        sum += i;
    }
    i = 0;
    while (i < n) {
        if (sum > 1000) break;
        sum += i++;
    }
    do {
        sum--;
    } while (sum > 10);
    for (;;) {
        if (--n <= 0) break;
    }
}
