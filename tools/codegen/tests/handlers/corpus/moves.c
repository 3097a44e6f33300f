/* Structure copies of many sizes, 4-byte moves and pushes, doubles passed
   from every arithmetic type. */
struct b1 { char c; } x1, y1;
struct b3 { char c[3]; } x3, y3;
struct b5 { char c[5]; } x5, y5;
struct b7 { char c[7]; } x7, y7;
struct big { char b[300]; } p1, p2;
struct odd { char b[301]; } o1, o2;
struct huge { char b[600]; } h1, h2;
struct six { int a, b, c; } s6a, s6b;
long la, lb;
float f;
double dd;
int i;
unsigned int u;
unsigned long ul;
extern void takes(double);
extern void takel(long);
void copy6(struct six *p, struct six *q) { *p = *q; }
void moves(void) {
    x1 = y1;
    x3 = y3;
    x5 = y5;
    x7 = y7;
    p1 = p2;
    o1 = o2;
    h1 = h2;
    s6a = s6b;
    la = lb;
    la = 0x12345678;
    f = 1.5;
    takel(la);
    takes(f);
    takes(i);
    takes(u);
    takes(la);
    takes(ul);
    takes(dd);
}
