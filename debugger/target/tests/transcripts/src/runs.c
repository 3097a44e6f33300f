/* The caller of the run-control sessions, in a file of its own: the work
 * of work.c, then the sum of its results. */
extern int table[8];
void fill_table(int count);
int fact(int n);
int depth(int n);
int result;

int main(void)
{
    int f, d;
    fill_table(8);
    f = fact(6);
    d = depth(4);
    result = f + d + table[7];
    return result;
}
