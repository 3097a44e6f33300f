/* Far function pointers called from arrays (indexed by the argument that
   travels in D, through a pointer parameter, in a structure) and as a
   function's only argument, whose frame slot the call reads. */
#include <stdio.h>

typedef @far void (*F)(int);
typedef @far void (*G)(void);
typedef @far long (*H)(long, int);

int total;

@far void add(int i) { total += i; }
@far void twice(int i) { total += 2 * i; }
@far void bump(void) { total += 100; }
@far long scale(long v, int k) { return v * k; }

F table[2] = {add, twice};
struct ops { int tag; F f[2]; } ops = {7, {twice, add}};

void local_array(int i)
{
    F t[2];
    t[0] = add;
    t[1] = twice;
    t[i](i);
}

void through_pointer(F *t, int i) { t[i](1); }
void only_argument(G p) { p(); }
void second_argument(int a, G p) { total += a; p(); }
void from_struct(int i) { ops.f[i](i + 3); }
long long_argument(long v, H h[], int i) { return h[i](v, i + 2); }

int main(void)
{
    H hs[2];
    hs[0] = scale;
    hs[1] = scale;
    local_array(0);
    local_array(1);
    printf("%d\n", total);
    through_pointer(table, 1);
    through_pointer(table, 0);
    printf("%d\n", total);
    only_argument(bump);
    second_argument(5, bump);
    printf("%d\n", total);
    from_struct(0);
    from_struct(1);
    printf("%d\n", total);
    printf("%ld\n", long_argument(70000L, hs, 1));
    return 0;
}
