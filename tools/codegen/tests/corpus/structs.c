/* Loops over point arrays and byte strings supply values that test() combines with bit operations,
   a write through a pointer to its own local, and the shared globals u, ip, buf and pts. */
struct point { int x; int y; char tag; };
struct point pts[4];
char buf[16];
unsigned int u;
int *ip;
static int count(const char *s) { int n = 0; while (*s++) n++; return n; }
int sum(struct point *p, int k) {
    int i, t = 0;
    for (i = 0; i < k; i++) t += p[i].x - p[i].y;
    return t;
}
unsigned char low(unsigned int v) { return (unsigned char)(v & 0xFF); }
int pick(int a, int b, int c) { return a > b ? (b > c ? b : c) : a; }
void fill(char *d, char v, int n) { while (n-- > 0) *d++ = v; }
int test(void) {
    int r = 0;
    if (u >= 100 || u == 7) r = 1;
    if (!(r & 2)) r |= 4;
    ip = &r;
    *ip += 3;
    r = r << 2;
    r ^= 0x55;
    /* Fills 10 of the 16 bytes; the zeros left after them stop count() at 10. */
    fill(buf, 'a', 10);
    r += count(buf) + sum(pts, 4) + low(u) + pick(1, 2, 3);
    pts[1].tag = buf[2];
    return r;
}
