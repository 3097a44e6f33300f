/* The character tests and case conversions over every unsigned char value
   and EOF: the class of each as a row of flags. */
#include <ctype.h>
#include "clib_out.h"

void clib_ctype(void)
{
    int c;
    for (c = -1; c < 256; ++c) {
        out_num(c);
        out_num(!!isalnum(c));
        out_num(!!isalpha(c));
        out_num(!!iscntrl(c));
        out_num(!!isdigit(c));
        out_num(!!isgraph(c));
        out_num(!!islower(c));
        out_num(!!isprint(c));
        out_num(!!ispunct(c));
        out_num(!!isspace(c));
        out_num(!!isupper(c));
        out_num(!!isxdigit(c));
        out_num(tolower(c));
        out_num(toupper(c));
        out_text("\n");
    }
}

#ifdef __VRNL__
int main(void)
{
    clib_ctype();
    return 0;
}
#endif
