/* options: -p-c99 */
/* declarator forms: abstract declarators in prototypes, type names and casts (parenthesised arrays, pointers to arrays, functions and pointers to them), nested named declarators, static, qualifiers and * in array parameters */
#include "check.h"

/* Functions are declared with abstract or unusual parameter forms, then defined with the
   equivalent pointer forms, so each pair must agree as compatible types. main calls them through
   arrays, casts and function pointers and checks the values and some type sizes. */
typedef int row3[3];

/* The parentheses do not change the type: the parameter is an array of int, adjusted to int * as
   in the definition. */
int first_plus(int ([4]), int);
int third(int (*)[3]);
/* A parameter of function type is adjusted to a pointer to that function. */
int call(int (void));
/* The first parameter points to an array of three pointers to functions that take nothing and
   return char. */
int pick(char (*(*)[3])(void), int);
int apply(int *[2], int (*[2])(int));
int twice(int (*)(int), int);
/* chooser takes an int and returns a pointer to a function from long to long. */
long (*chooser(int))(long);
int sum3(int [static 3], int [*]);

static int ones(void) { return 1; }
static char ca(void) { return 'a'; }
static char cb(void) { return 'b'; }
static char cc(void) { return 'c'; }
static int inc(int v) { return v + 1; }
static int dbl(int v) { return v * 2; }
static long neg(long v) { return -v; }
static long same(long v) { return v; }

int first_plus(int *p, int n) { return p[0] + n; }
int third(int (*p)[3]) { return (*p)[2]; }
int call(int (*f)(void)) { return f() + 10; }
int pick(char (*(*t)[3])(void), int i) { return (*t)[i](); }
int apply(int **v, int (**f)(int)) { return f[0](*v[0]) + f[1](*v[1]); }
int twice(int (*f)(int), int v) { return f(f(v)); }
long (*chooser(int k))(long) { return k ? neg : same; }
/* static 3 obliges the caller to pass at least three elements; [const] makes the pointer w itself
   const, not the int it points to. */
int sum3(int v[static 3], int w[const]) { return v[0] + v[1] + v[2] + *w; }

int main(void)
{
    int four[4] = { 5, 6, 7, 8 };
    row3 r = { 1, 2, 3 };
    int m[2][3] = { { 4, 5, 6 }, { 7, 8, 9 } };
    char (*fns[3])(void) = { ca, cb, cc };
    int x = 20, y = 30;
    int *ptrs[2] = { &x, &y };
    int (*ops[2])(int) = { inc, dbl };
    void *vp = m;
    CHECK(first_plus(four, 1) == 6);
    /* m + 1 steps over a whole row of three, so third reads m[1][2], which is 9. */
    CHECK(third(&r) == 3 && third(m + 1) == 9);
    CHECK(call(ones) == 11);
    CHECK(pick(&fns, 1) == 'b' && pick(&fns, 2) == 'c');
    CHECK(apply(ptrs, ops) == 21 + 60);
    CHECK(twice(dbl, 3) == 12 && twice(inc, -2) == 0);
    CHECK(chooser(1)(5L) == -5L && chooser(0)(70000L) == 70000L);
    /* Under sizeof the array type is not adjusted to a pointer, unlike in a parameter list. */
    CHECK(sizeof(int ([4])) == 4 * sizeof(int) && sizeof(int (*)[3]) == sizeof(int *));
    CHECK(sizeof(int (*[5])(int)) == 5 * sizeof(int (*)(int)) && sizeof(char (*(*)[3])(void)) == sizeof(void *));
    CHECK(sizeof(int [2][3]) == 6 * sizeof(int) && sizeof(row3) == 3 * sizeof(int));
    CHECK(((int (*)[3])vp)[1][0] == 7 && (*(int (*)[2][3])vp)[0][2] == 6);
    CHECK(((int (*)(int))inc)(4) == 5);
    /* four + 1 leaves exactly the three elements that static 3 demands. */
    CHECK(sum3(four + 1, &x) == 6 + 7 + 8 + 20);
    return report("decl_forms");
}
