/* Switch cases set a global directly or by call. */
int a;
void g(void) { a = 5; }
int pick(int k)
{
    switch (k) {
    case 1: a = 2; break;
    case 2: g(); break;
    }
    return k + a;
}
/* Returns 7 + 3 = 10. */
int main(void) { int r = pick(2); return r + pick(1); }
