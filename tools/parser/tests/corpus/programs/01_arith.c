/* Integer arithmetic of every width and the compound assignments. */
int i;
unsigned u;
long l;
unsigned long ul;
char c;
unsigned char uc;
short s;

void arith(void)
{
    i = i + 1; i = i - 2; i = i * 3; i = i / 4; i = i % 5;
    u = u << 2; u = u >> 1; i = i >> 3;
    l = l * l; ul = ul / 7; l = l % 9;
    i += 3; i -= 4; i *= 5; i /= 6; i %= 7;
    i <<= 1; i >>= 2; i &= 0xF0; i |= 1; i ^= 0x55;
    c = c + uc; s = -s; u = ~u; i = !i;
    i++; i--; ++l; --ul;
    uc = (unsigned char)(i & 0xFF);
}
