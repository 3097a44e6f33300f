/* Loops, conditions used as values, logical operators and switches. */
unsigned char flags;
int table[8];
long total;

int classify(int v) {
    switch (v) {
    case 0: return 10;
    case 1: return 20;
    case 5: return 30;
    default: break;
    }
    return v < 0 ? -1 : 1;
}

/* The last two comparisons add up to 1 for any pair, so truth(2, 0) is 0 + 1 + 0 + 0 + 1 = 2. */
int truth(int a, int b) { return (a && b) + (a || b) + !a + (a == b) + (a != b); }

void scan(void) {
    int i;
    for (i = 0; i < 8; ++i) {
        if (table[i] > 100 && flags != 0) continue;
        if (table[i] == -5) break;
        table[i] = table[i] * table[i];
    }
    /* Shifts at least once, then on while the new low bit is set: 6 becomes 3, 1 and 0. */
    do { flags >>= 1; } while (flags & 1);
}

unsigned int ucmp(unsigned int a, unsigned int b) {
    unsigned int r = 0;
    if (a < b) r |= 1;
    if (a >= 0x8000) r |= 2;
    if (a <= b) r |= 4;
    return r;
}
