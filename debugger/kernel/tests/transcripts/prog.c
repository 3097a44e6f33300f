/* The program of the load sessions. prog.s is this file compiled with
   "vtm12 +hcs12 +debug -s prog.c"; start.s starts it. */
int counter;
static const char banner[] = "kit";

static int twice(int v)
{
    return v + v;
}

int main(void)
{
    int step = 2;
    counter = twice(counter + step) + banner[0];
    return counter;
}
