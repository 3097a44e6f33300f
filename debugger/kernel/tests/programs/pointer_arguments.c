/* targets: 3 */
/* Pointer arguments the optimised code keeps in registers: deref() and
   far_deref() never store their first argument, which stays in D (a far
   one: its address in X, its page in A). */
int vals[3] = {11, 22, 33};
@far int far_vals[3] = {44, 55, 66};

int deref(int *p, int k)
{
    return *p + k;
}

int far_deref(@far int *q, int k)
{
    return *q + k;
}

int main(void)
{
    int r = deref(&vals[1], 6);
    r += far_deref(&far_vals[1], 7);
    return r - 90;
}
