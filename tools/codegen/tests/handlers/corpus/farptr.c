/* Far pointers: dereferences through the page register, arithmetic with
   constants and variables, compares with immediates and with each other,
   copies of structures through far pointers. */
char @far *fp;
char @far *fq;
int @far *ip;
struct st { int a, b, c; } @far *sp;
struct st sv;
int i;
char c;
@far int far_code(void) {
    c = *fp;
    c = fp[3];
    c = *(fp + i);
    fq = fp + 3;
    fq = fp + i;
    fq = fp - i;
    fp = (char @far *)0xA8000;
    if (fp == fq) i = 1;
    if (fp == (char @far *)0x34567) i = 2;
    *ip = 5;
    sv = *sp;
    *sp = sv;
    fp++;
    *(char @far *)0x34567 = c;
    return c;
}
@far int tab[8];
struct st @far *sq;
int @far *jp;
extern void takefp(char @far *);
@far int far_arrays(int k) {
    jp = &tab[k];
    jp += i;
    jp -= 2;
    fp--;
    i = sq->b;
    sq->a = i;
    takefp(fp);
    if (jp > (int @far *)tab) i--;
    i += tab[3] + *(tab - 1 + k) + tab[k];
    return jp[k];
}
