/* options: -p-f */
/* Formatted text and strtod in a program compiled with -f, where a double
   is a single: arguments, fields and results are singles, correctly rounded */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "check.h"

int main(void)
{
    char buf[40], *end;
    double d = 0;
    float f = 0;
    int r;

    CHECK(sizeof(double) == 4);
    printf("%g %.3f %e %5.1f|\n", 1.5, 3.14159, 2.5e-7, -0.25);
    r = sprintf(buf, "%g|%8.2f|%d", 0.1, -2.5, 7);
    puts(buf);
    CHECK(r == (int)strlen(buf));
    r = sscanf("0.1 2.5e3 7", "%f %lf", &f, &d);
    CHECK(r == 2 && f == 0.1 && d == 2500.0);
    CHECK(strtod("16777217", &end) == 16777216.0 && *end == 0);
    CHECK(strtod("16777217.01", 0) == 16777218.0 && strtod("16777219", 0) == 16777220.0);
    CHECK(strtod("3.4028235e38", 0) == 3.4028235e38 && strtod("3.5e38", 0) > 3.4028235e38);
    CHECK(atof("1.4e-45") > 0 && atof("7e-46") == 0 && atof("-0.1") == -0.1);
    sprintf(buf, "%.9g", strtod("0.3", 0));
    puts(buf);
    return report("stdio_single");
}
