/* <ctype.h>: the classes of every unsigned char value and EOF as the "C"
   locale has them, counted per class, and the case conversions */
#include <ctype.h>
#include <stdio.h>

/* Every value from -1 to 255 goes through the classification and conversion functions, and the
   totals are printed. Nothing is compared here: main returns 0 whatever the counts are, so the
   printed text carries the result. */
int main(void)
{
    int c, n[11], up = 0, down = 0, same = 0;
    for (c = 0; c < 11; ++c)
        n[c] = 0;
    for (c = -1; c < 256; ++c) {
        /* The functions may return any nonzero value for true, so != 0 reduces it to 1 before it
           is added. */
        n[0] += isalnum(c) != 0;
        n[1] += isalpha(c) != 0;
        n[2] += iscntrl(c) != 0;
        n[3] += isdigit(c) != 0;
        n[4] += isgraph(c) != 0;
        n[5] += islower(c) != 0;
        n[6] += isprint(c) != 0;
        n[7] += ispunct(c) != 0;
        n[8] += isspace(c) != 0;
        n[9] += isupper(c) != 0;
        n[10] += isxdigit(c) != 0;
        /* A conversion counts only if it moves by exactly 32 and the class agrees; a wrong one is
           left out of both up and same. */
        if (toupper(c) != c)
            up += toupper(c) == c - 32 && islower(c);
        if (tolower(c) != c)
            down += tolower(c) == c + 32 && isupper(c);
        same += toupper(c) == c && tolower(c) == c;
    }
    printf("alnum %d alpha %d cntrl %d digit %d graph %d lower %d\n", n[0], n[1], n[2], n[3], n[4], n[5]);
    printf("print %d punct %d space %d upper %d xdigit %d\n", n[6], n[7], n[8], n[9], n[10]);
    printf("up %d down %d same %d\n", up, down, same);
    printf("%d %d %d %d %c%c\n", isspace('\v') != 0, ispunct('~') != 0, isprint(' ') != 0, isgraph(' ') != 0,
           toupper('q'), tolower('Q'));
    return 0;
}
