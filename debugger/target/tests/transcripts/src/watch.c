/* Data for the data events: two one-byte flags, a count written with the
 * same value first, and a long (too wide for two comparators). */
unsigned char ready;
unsigned char done;
int count;
long wide;

void work(void)
{
    int i;
    for (i = 0; i < 20; i++)
        count = count + i;
}

int main(void)
{
    work();
    ready = 1;
    work();
    wide = count;
    done = ready;
    return count;
}
