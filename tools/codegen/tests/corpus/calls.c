/* Calls with several arguments, results used in expressions, chars. */
extern int ext(int a, char b, int c);
char names[4][8];
int depth;

static int twice(int x) { return x + x; }
static char first(char *s) { return s[0]; }

int chain(int a, int b) {
    int r = twice(a) - twice(b);
    r += ext(a, first(names[1]), b);
    /* Stores the absolute value of r, which the return multiplies by four: r = -3 leaves depth 3
       and returns 12. */
    depth = r > 0 ? r : -r;
    return twice(twice(depth));
}

char up(char c) {
    if (c >= 'a' && c <= 'z') c -= 32;
    return c;
}

void copy_name(int i, const char *from) {
    /* The mask keeps the row within 0 to 3, so i = 5 writes names[1]. */
    char *to = names[i & 3];
    while ((*to++ = *from++) != 0) ;
}
