/* A file for the marking: keywords, library calls,
   comments and directives. */
#include <stdio.h>
#define LIMIT 10
static const char *url = "http://host/*x*/";
char quote = '"';
int main(void)
{
    int n = 0;  // a line comment
    printf("%d /* no comment */\n", n);
    while (n < LIMIT)
        n = strlen (url) + abs(n);
    return n; /* two
    lines */
}
