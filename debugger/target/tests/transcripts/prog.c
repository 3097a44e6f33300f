/* A program for the sessions over the simulated pod: it counts up to a
 * limit, adding each count into a total through a called function. */
int counter;
int total;
int limit = 5;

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
