/* Long shifts by constants of 8 and more in every range, signed and
   unsigned. */
long l, r;
unsigned long u, v;
void a8(void) { r = l << 8; }
void a9(void) { r = l << 9; }
/* 12 is one whole byte and four single bits; 8, 16 and 24 are whole bytes alone. */
void a12(void) { r = l << 12; }
void a16(void) { r = l << 16; }
void a19(void) { r = l << 19; }
void a24(void) { r = l << 24; }
void a30(void) { r = l << 30; }
/* The count exceeds the 32 bits of a long, a case C leaves undefined; here it must still generate
   and assemble. */
void a40(void) { r = l << 40; }
void b8(void) { v = u >> 8; }
void b9(void) { v = u >> 9; }
void b12(void) { v = u >> 12; }
void b16(void) { v = u >> 16; }
void b20(void) { v = u >> 20; }
void b24(void) { v = u >> 24; }
void b27(void) { v = u >> 27; }
void b30(void) { v = u >> 30; }
void c8(void) { r = l >> 8; }
void c9(void) { r = l >> 9; }
void c12(void) { r = l >> 12; }
void c16(void) { r = l >> 16; }
void c20(void) { r = l >> 20; }
void c24(void) { r = l >> 24; }
void c28(void) { r = l >> 28; }
/* Only the sign bit is left, spread over the result. */
void c31(void) { r = l >> 31; }
void c40(void) { r = l >> 40; }
