/* A data logger: channels in paged RAM walked by a far pointer, a filter
 * on a second flash page with a static state, records in global RAM,
 * thresholds in paged EEPROM, a peak found by a near pointer into global
 * RAM, a trap handler counting bad opcodes. What it prints goes to SCI0
 * and into log, where a session reads it. */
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

void put(char c)
{
    *(volatile unsigned char *)0xcf = c;
    /* The character has already gone to the port; log stops taking them at 511, so its
       zero-initialised last byte still ends the text. */
    if (logn < 511)
        log[logn++] = c;
}

void put_text(const char *s)
{
    while (*s)
        put(*s++);
}

/* A label, then a number in base 10 or 16. */
void put_number(const char *label, long v, int base)
{
    /* Base 10 is the longest case: a 32-bit long needs ten digits at most, and the sign is sent
       straight to put. */
    char digits[12];
    int n = 0;
    put_text(label);
    if (v < 0) {
        put('-');
        v = -v;
    }
    /* Digits come out lowest first, so they are gathered here and sent backwards below. Testing at
       the end makes a value of 0 print one digit. */
    do {
        digits[n++] = "0123456789abcdef"[(int)(v % base)];
        v /= base;
    } while (v != 0);
    while (n > 0)
        put(digits[--n]);
}

int mode = 2;

#pragma section @far (ftext2)
@far int filter(int v)
{
    static int last = 4;
    static long total;
    /* The division truncates, and last carries over between calls: from 4, an input of 7 gives (7
       + 12) / 4 = 4, then 8 gives (8 + 12) / 4 = 5. */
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
        /* For the five initial channels the filter returns 4, 5, 6, 7 and 8, so the walk returns
           1500 + 30 = 1530. */
        s += p->acc + filter(p->id);
    }
    return s;
}

@far void store(int i, long stamp)
{
    static int calls;
    int k;
    ++calls;
    /* calls is raised first, so with main's stamps of 1530, 1531 and 1532 the records get 1531,
       1533 and 1535. */
    recs[i].stamp = stamp + calls;
    /* The windows of three levels overlap from record to record. Record 0 turns 5, 15, 25 into 4,
       30, 24 and, with the limits added, stores 15, 52, 57. */
    for (k = 0; k < 3; ++k)
        recs[i].level[k] = classify(glevels[i + k]) + limits[k];
    recs[i].state = 'A' + i;
}

int peak(@gpage int *p, int n)
{
    /* The first element is read before n is tested, so n must be at least 1. */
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
    /* The trap handler has counted by now, so the first call with a mode of 2 returns 3. */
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
    put_number("w=", w, 10);
    put_number(" fsum=", fsum, 10);
    /* i still holds the result of bad_op here; the loops below reuse it. */
    put_number(" i=", i, 10);
    put_number(" traps=", traps, 10);
    put('\n');
    for (i = 0; i < 5; ++i) {
        put_number("chan ", chans[i].id, 10);
        put_number(" hits=", chans[i].hits, 10);
        put_number(" acc=", chans[i].acc, 10);
        put_text(" tag=");
        put(chans[i].tag[0]);
        put(chans[i].tag[1]);
        put('\n');
    }
    for (i = 0; i < 3; ++i) {
        put_number("rec ", i, 10);
        put_number(" stamp=", recs[i].stamp, 10);
        put_number(" lv=", recs[i].level[0], 10);
        put_number(",", recs[i].level[1], 10);
        put_number(",", recs[i].level[2], 10);
        put_text(" st=");
        put(recs[i].state);
        put('\n');
    }
    put_number("gl=", glevels[0], 10);
    put_number(",", glevels[5], 10);
    put_number(" pk=", pk, 10);
    put_number(" lim=", limits[0], 10);
    put_number(",", limits[1], 10);
    put_number(",", limits[2], 10);
    put_number(" mode=", mode, 10);
    put('\n');
    put_number("praw=", praw, 16);
    put_number(" graw=", graw, 16);
    put('\n');
    return 0;
}
