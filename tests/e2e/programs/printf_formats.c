/* printf conversions, flags, widths and precisions */
#include <stdio.h>

int main(void)
{
    printf("[%d] [%i] [%u] [%x] [%X] [%o]\n", -42, 42, 65535u, 0xbeef, 0xbeef, 8);
    printf("[%5d] [%-5d] [%05d] [%+d] [% d]\n", 42, 42, 42, 42, 42);
    printf("[%ld] [%lu] [%lx] [%hd]\n", -100000L, 4000000000UL, 0xdeadbeefUL, 7);
    printf("[%c] [%s] [%.2s] [%6s] [%-6s]\n", 'z', "str", "string", "ab", "ab");
    printf("[%#x] [%#o] [%%] [%.3d] [%8.3d]\n", 255, 8, 7, -7);
    printf("[%f] [%.2f] [%e] [%g] [%g]\n", 1.5, 3.14159, 12345.678, 0.0001, 100000.0);
    printf("[%10.3f] [%-10.1f] [%.0f]\n", -2.5, 9.99, 2.5);
    /* every digit of a value from 1 to 2^64 is exact, ties too */
    printf("[%.30f] [%.39f]\n", 1.1, 1.0 + 1.0 / 1099511627776.0);
    printf("[%.25e] [%.24g]\n", 123.456, 1e10 / 3.0);
    return 0;
}
