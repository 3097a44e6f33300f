/* Small functions mix int, unsigned char and long globals in arithmetic, comparisons and a loop. */
int g;
unsigned char c;
long l;
int add(int a, int b) { return a + b; }
int f(int x) {
    int y = x + 3;
    if (x < 10 && y != 4) y += g;
    while (y > 0) { y -= 2; c++; }
    g = add(y, x);
    l = l + 5;
    return y ? x : -x;
}
