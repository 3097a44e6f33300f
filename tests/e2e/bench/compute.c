/* A compute-bound program for the benchmark: a sieve of primes, a CRC-16
   over a generated buffer and a small integer matrix product. It prints
   one line with its three results. */
#include <stdio.h>

#define SIEVE 2000
#define BUFFER 512
#define N 8

static unsigned char composite[SIEVE];
static unsigned char buffer[BUFFER];
static int ma[N][N], mb[N][N];
static long mc[N][N];

static int sieve(void)
{
    int i, j, count = 0;
    for (i = 2; i < SIEVE; ++i) {
        if (composite[i])
            continue;
        ++count;
        for (j = i + i; j < SIEVE; j += i)
            composite[j] = 1;
    }
    return count;
}

static unsigned crc16(const unsigned char *p, unsigned n)
{
    unsigned crc = 0xffff;
    int bit;
    while (n--) {
        crc ^= *p++;
        for (bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return crc;
}

static long matrix(void)
{
    int i, j, k;
    long trace = 0;
    for (i = 0; i < N; ++i)
        for (j = 0; j < N; ++j) {
            ma[i][j] = i * 3 - j;
            mb[i][j] = (i + 1) * (j + 2);
        }
    for (i = 0; i < N; ++i)
        for (j = 0; j < N; ++j) {
            long s = 0;
            for (k = 0; k < N; ++k)
                s += (long)ma[i][k] * mb[k][j];
            mc[i][j] = s;
        }
    for (i = 0; i < N; ++i)
        trace += mc[i][i];
    return trace;
}

int main(void)
{
    unsigned i, seed = 1;
    for (i = 0; i < BUFFER; ++i) {
        seed = seed * 25173u + 13849u;
        buffer[i] = (unsigned char)(seed >> 8);
    }
    printf("primes %d crc %04x trace %ld\n", sieve(), crc16(buffer, BUFFER), matrix());
    return 0;
}
