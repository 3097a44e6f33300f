/* One-bit fields assigned from single bits: other fields, masked bytes,
   complements, tests against 0 and conditions. */
struct fl { unsigned char flag:1; unsigned char ready:1; unsigned char x:6; } s, t;
struct il { unsigned a:3; unsigned flag:1; unsigned z:12; } is;
unsigned char port;
int a, b;
void g1(void) { s.flag = t.ready; }
void g2(void) { s.flag |= (port & 0x10); }
void g3(void) { s.flag = !t.ready; }
void g4(void) { is.flag = t.ready; }
void g5(void) { s.flag = (a < b); }
void g6(void) { s.flag &= t.ready; }
void g7(void) { s.flag = ~t.ready; }
