/* A structure copied between two far objects through far pointers: the
 * copy routine removes the source pointer pushed above its return
 * address. */
struct block {
    int v[20];
};

@far struct block fa, fb;
int n;

int main(void)
{
    @far struct block *p = &fa;
    @far struct block *q = &fb;
    fb.v[3] = 7;
    *p = *q;
    n = fa.v[3];
    return n;
}
