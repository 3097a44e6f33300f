/* The program of the debugging sessions. stepping.s is this file compiled
   with "vtm12 +hcs12 +debug -s stepping.c"; start.s starts it. Every
   statement line records its own number in seen[] as it starts. */
int seen[64];
int count;
int total;
int changed;

int square(int v)
{
    seen[count++] = __LINE__, total += v;
    return seen[count++] = __LINE__, v * v;
}

int main(void)
{
    int i = (seen[count++] = __LINE__, 0);
    while (seen[count++] = __LINE__, i < 3) {
        seen[count++] = __LINE__, total += square(i);
        seen[count++] = __LINE__, i++;
    }
    seen[count++] = __LINE__, changed = total;
    return seen[count++] = __LINE__, total;
}
