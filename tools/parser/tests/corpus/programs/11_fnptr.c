/* Function pointers: tables, calls through pointers, returning them. */
int add(int a, int b) { return a + b; }
int sub(int a, int b) { return a - b; }

int (*ops[2])(int, int) = { add, sub };
typedef int (*binary)(int, int);

binary pick(int k) { return k ? sub : add; }

int apply(int k, int a, int b)
{
    binary f = pick(k);
    return f(a, b) + (*ops[k])(a, b);
}
