/* A whole small program: a ring buffer driven by main. */
#define SIZE 8
typedef struct { unsigned char head, tail; char data[SIZE]; } ring;
static ring r;

static int put(ring *q, char c)
{
    unsigned char next = (unsigned char)((q->head + 1) % SIZE);
    /* One slot stays empty, so that head == tail can only mean an empty ring: with SIZE 8 it holds
       7 characters. */
    if (next == q->tail) return 0;
    q->data[q->head] = c;
    q->head = next;
    return 1;
}

static int get(ring *q)
{
    int c;
    if (q->head == q->tail) return -1;
    c = q->data[q->tail];
    q->tail = (unsigned char)((q->tail + 1) % SIZE);
    return c;
}

int main(void)
{
    int i, total = 0;
    for (i = 0; i < 5; i++) put(&r, (char)('a' + i));
    while ((i = get(&r)) >= 0) total += i;
    /* In ASCII the five characters give 97 + 98 + 99 + 100 + 101 = 495. */
    return total;
}
