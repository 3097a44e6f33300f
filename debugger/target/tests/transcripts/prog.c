/* A program for the sessions over the simulated pod: it counts up to a
 * limit, adding each count into a total through a called function; the
 * scale is only read and written by the debugger. */
int counter;
int total;
int limit = 5;
float scale;

int add(int a, int b)
{
    return a + b;
}

void step(void)
{
    counter = counter + 1;
    total = add(total, counter);
}

int main(void)
{
    while (counter < limit)
        step();
    return total;
}
