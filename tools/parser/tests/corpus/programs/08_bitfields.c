/* Bit-fields in char, int and long units, zero widths and initialisers. */
struct flags {
    unsigned ready:1;
    unsigned mode:3;
    unsigned :0;
    unsigned level:6;
    long wide:20;
    unsigned char small:2;
};

struct flags f = { 1, 5, 17, 12345, 2 };

int test(struct flags *p)
{
    p->ready = 1;
    p->mode = p->level & 7;
    return p->ready && p->mode == 3;
}
