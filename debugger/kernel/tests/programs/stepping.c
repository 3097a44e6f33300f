/* Stepping: every statement line records its own number in seen[] as it
   starts, so the program's trail says which lines a line-by-line step must
   visit and in which order. */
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
