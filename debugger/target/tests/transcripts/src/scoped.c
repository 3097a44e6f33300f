/* The second file of scopes.c's program: its own counter and helper. */
static int counter = 70;
static int helper(int x) { return x + 100; }

int bump(int y)
{
    counter += y;
    return helper(y) + counter;
}
