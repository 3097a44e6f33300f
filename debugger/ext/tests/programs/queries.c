/* The program the debug-information queries read. */
enum colour { RED, GREEN = 5, BLUE };

enum colour paint = BLUE;
static int hidden = 7;
int counter;
short twobytes;
long fourbytes;
char *pointer;

int add(int a, int b)
{
    return a + b;
}

void noargs(void)
{
    counter++;
}

int main(void)
{
    noargs();
    twobytes = add(hidden, 2);

    /* BLUE follows GREEN = 5, so paint holds 6, and that value is widened to long here. */
    fourbytes = paint;
    pointer = 0;
    return 0;
}
