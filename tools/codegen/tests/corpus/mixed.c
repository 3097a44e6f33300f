/* Function pointers, long and float arithmetic through the run-time library,
   an interrupt function, inline assembly and a local array. */
long la, lb;
unsigned long ul;
float fa, fb;
char *cp;
int (*fp)(int);
struct s { int a; int b; } sv, sw;
extern int ext(int);
int usefp(int v) { fp = ext; return fp(v) + (*fp)(v + 1); }
long lops(long x) { return x * la + lb / x - (la % lb); }
int lcmp(void) { return la < lb; }
float fops(float x) { return x * fa + fb; }
char getc2(void) { return *cp++; }
@interrupt void isr(void) { la++; }
void inl(void) { _asm("nop\n"); }
int fr(int n) { int a[10]; a[n] = n; return a[n+1]; }
