/* Byte and word multiplications, multiply-accumulate, long division by
   0x8000 and joins of shifted values with narrower ones. */
unsigned char uc1, uc2;
unsigned int u, a, b;
int i, j;
long l, la;
unsigned long ul;
unsigned char c;
int g1(void) { return (unsigned)uc1 * uc2; }
void g2(void) { l = (long)i << 3; }
void g3(void) { u = ul / 0x8000; }
void g4(void) { ul = ((unsigned long)a << 16) | b; }
void g5(void) { la = (long)i * j; }
void g6(void) { ul = (unsigned long)u * b; }
void g7(void) { la += (long)i * j; }
void g8(void) { u = (c << 8) | u; }
void g9(void) { i = uc1 * 10; }
void g10(void) { la = (long)i * u; }
