/* The program of the debugger sessions. */
struct point {
    int x, y;
};

int counter;
struct point origin;

int twice(int n)
{
    return n + n;
}

int main(void)
{
    int i;
    for (i = 0; i < 3; ++i)
        counter = counter + twice(i);
    return counter;
}
