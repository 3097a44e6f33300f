/* A data logger: channels in paged RAM walked by a far pointer, a filter
 * on a second flash page with a static state, records in global RAM,
 * thresholds in paged EEPROM, a peak found by a near pointer into global
 * RAM, a trap handler counting bad opcodes. What it prints goes to SCI0
 * and into log, where a session reads it. */
#include <stdio.h>

struct chan {
    int id;
    long acc;
    unsigned char hits;
    char tag[3];
};

struct record {
    long stamp;
    int level[3];
    char state;
};

@far struct chan chans[5] = {{7, 100, 0, "ab"}, {8, 200, 1, "cd"}, {9, 300, 2, "ef"}, {10, 400, 3, "gh"}, {11, 500, 4, "ij"}};
@gpage struct record recs[3];
@gpage int glevels[6] = {5, 15, 25, 35, 45, 55};
@far @eeprom int limits[3] = {11, 22, 33};
@far long fsum;
long praw, graw;
volatile int traps;
char log[512];
int logn;

char line[64];

void emit(void)
{
    char *q = line;
    while (*q) {
        *(volatile unsigned char *)0xcf = *q;
        if (logn < 511)
            log[logn++] = *q;
        ++q;
    }
}

int mode = 2;

#pragma section @far (ftext2)
@far int filter(int v)
{
    static int last = 4;
    static long total;
    int out = (v + last * 3) / 4;
    last = out;
    total += out;
    return out;
}

@far int classify(int v)
{
    switch (v & 3) {
    case 0:
        v += 10;
        break;
    case 1:
        v -= 1;
        break;
    default:
        v *= 2;
        break;
    }
    return v;
}
#pragma section @far ()

@far long walk(@far struct chan *p, int n)
{
    long s = 0;
    @far struct chan *end = p + n;
    for (; p < end; ++p) {
        p->hits += 1;
        s += p->acc + filter(p->id);
    }
    return s;
}

@far void store(int i, long stamp)
{
    static int calls;
    int k;
    ++calls;
    recs[i].stamp = stamp + calls;
    for (k = 0; k < 3; ++k)
        recs[i].level[k] = classify(glevels[i + k]) + limits[k];
    recs[i].state = 'A' + i;
}

int peak(@gpage int *p, int n)
{
    int m = *p;
    while (--n > 0)
        if (*++p > m)
            m = *p;
    return m;
}

@interrupt void on_trap(void)
{
    ++traps;
}

#pragma section const {trapvec}
void (* const trap_vector)(void) = on_trap;
#pragma section const {}

int bad_op(int v)
{
    _asm("dc.b $18,$30\n");
    return v + traps;
}

int main(void)
{
    int i, pk;
    long w;
    w = walk(chans, 5);
    fsum = w;
    praw = (long)&chans[1];
    graw = (long)&recs[1];
    for (i = 0; i < 3; ++i)
        store(i, w + i);
    i = bad_op(mode);
    pk = peak(glevels, 6);
    { sprintf(line, "w=%ld fsum=%ld i=%d traps=%d\n", w, fsum, i, traps); emit(); }
    for (i = 0; i < 5; ++i)
        { sprintf(line, "chan %d hits=%d acc=%ld tag=%s\n", chans[i].id, chans[i].hits, chans[i].acc, chans[i].tag); emit(); }
    for (i = 0; i < 3; ++i)
        { sprintf(line, "rec %d stamp=%ld lv=%d,%d,%d st=%c\n", i, recs[i].stamp, recs[i].level[0], recs[i].level[1], recs[i].level[2], recs[i].state); emit(); }
    { sprintf(line, "gl=%d,%d pk=%d lim=%d,%d,%d mode=%d\n", glevels[0], glevels[5], pk, limits[0], limits[1], limits[2], mode); emit(); }
    { sprintf(line, "praw=%lx graw=%lx\n", praw, graw); emit(); }
    return 0;
}
