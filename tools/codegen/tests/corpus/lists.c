/* Linked lists, sorting, digit conversion, shifts and mixed operators. */
struct node { struct node *next; int value; unsigned char kind; };
struct node pool[10];
struct node *head;
int counts[4];
unsigned char bytes[32];
unsigned int seed = 12345;

unsigned int rnd(void) { seed = seed * 5 + 1; return seed >> 3; }

void push(int v) {
    struct node *n = &pool[v & 7];
    n->value = v;
    /* Keeps kind within 0 to 3, the valid indexes of counts, which total() relies on. */
    n->kind = (unsigned char)(v & 3);
    n->next = head;
    head = n;
}

int length(struct node *n) { int k = 0; while (n) { k++; n = n->next; } return k; }

int total(void) {
    struct node *n;
    int t = 0;
    /* The counters are not cleared here, so a second call adds the same nodes to counts again,
       while t starts afresh. */
    for (n = head; n != 0; n = n->next) { t += n->value; counts[n->kind]++; }
    return t;
}

void sort(int *a, int n) {
    int i, j, t;
    /* Each pass moves the largest remaining value to the end, so the inner loop can stop i places
       earlier. */
    for (i = 0; i < n - 1; i++)
        for (j = 0; j < n - 1 - i; j++)
            if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t; }
}

unsigned char checksum(const unsigned char *p, int n) {
    unsigned char s = 0;
    while (n-- != 0) s = (unsigned char)(s + *p++);
    /* Complement of the sum modulo 256: bytes 1 and 2 give 0xFC, and n = 0 gives 0xFF. */
    return (unsigned char)~s;
}

int to_digits(char *out, unsigned int v) {
    char tmp[6];
    int n = 0, i = 0;
    /* Digits come out lowest first and are reversed below; testing after the first digit makes 0
       print as "0". */
    do { tmp[n++] = (char)('0' + v % 10); v /= 10; } while (v != 0);
    while (n > 0) out[i++] = tmp[--n];
    out[i] = 0;
    return i;
}

int bits(unsigned int v) { int c = 0; while (v) { c += v & 1; v >>= 1; } return c; }

int shifts(int a, int b) { return (a << 3) | (b >> 2) | (a << b) | ((unsigned)a >> b); }

int mix(int a, int b, int c) {
    int r = (a + b) * (b - c) / (c | 1) % 7;
    r += (a & b) ^ (b | c);
    r = -r + ~a;
    return r > 0 && a != b || c == 3;
}
