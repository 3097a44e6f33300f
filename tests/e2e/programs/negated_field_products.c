/* two negations met by an operation are taken out only where their operands
   meet in the same type: a negated bit-field is an int, the field itself is
   taken as unsigned, so -f * -1 is an int product and -(-f * -1) negative */
#include "check.h"

struct B { unsigned f : 12; } b = { 1679 };
volatile unsigned long v = 4294934528UL;
volatile int one = 1;

int main(void)
{
    CHECK(1 >= -(-(b.f) * -(v != 2034279894UL)));
    CHECK(-(-(b.f) * -one) < 0);
    CHECK((-(b.f) + -one) / 2 == -840);
    CHECK((-(b.f) - -one) / 2 == -839);
    return report("negated_field_products");
}
