/* The evaluator's C conversions: an unsigned long beyond the long range
   with doubles, a plain char cast, an int shown in hexadecimal. The
   program prints its globals as values.c does and stops at checkpoint(). */
#include <stdio.h>

unsigned long g_u32 = 3000000000;
unsigned char g_u8 = 250;
int g_s16 = -1234;
float g_fl = 2.5e9f;
double g_db = 3.5e9;

int calls;

void checkpoint(void)
{
    ++calls;
}

int main(void)
{
    printf("u g_u32=%lu\n", g_u32);
    printf("- g_u8=%u\n", g_u8);
    printf("- g_s16=%d\n", g_s16);
    printf("f g_fl=%.9g\n", g_fl);
    printf("f g_db=%.17g\n", g_db);
    printf("- (char)g_u8=%d\n", (char)g_u8);
    checkpoint();
    return 0;
}
