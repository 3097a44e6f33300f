/* negation and complement around char casts: the operation is on the
   promoted value, a char cast narrows its result (also of a wider operand),
   and a char difference with a constant first (1 - x) keeps its char width
   when widened */
#include "check.h"

volatile unsigned char uc = 200;
volatile signed char sc = -128, s111 = 111;
unsigned long nonzero = 3358199226UL;
volatile unsigned char r;
signed char zero = 0;
volatile unsigned long big = 2909262122UL;
volatile int w;
signed char sixty = 60;
volatile unsigned long big_ul = 4294967066UL;

int main(void)
{
    CHECK(~uc == -201 && (signed char)~uc == 55 && (unsigned char)~uc == 55);
    CHECK((int)(signed char)~uc == 55 && (long)(unsigned char)~uc == 55L && (long)~uc == -201L);
    CHECK(-sc == 128 && (signed char)-sc == -128 && (unsigned char)-sc == 128 && -uc == -200);
    CHECK((unsigned char)-uc == 56 && (signed char)(unsigned char)-uc == 56);
    CHECK((unsigned char)~s111 == 144 && (unsigned char)~s111 >= 111 && (unsigned char)~s111 > (signed char)(s111 - zero));
    r = ~uc;
    CHECK(r == 55);
    r = -uc;
    CHECK(r == 56);
    CHECK((unsigned long)(unsigned char)(1 - !nonzero) == 1UL);
    CHECK((long)(unsigned char)(1 - uc) == 57L && (int)(signed char)(1 - uc) == 57);
    w = -228;
    w %= 65469u & (1 ? (unsigned char)-big : -1933339100L);
    CHECK(w == -80);
    CHECK((long)(unsigned char)-big == 214L && (long)(unsigned char)~big == 213L && (int)(signed char)-big == -42);
    CHECK(big_ul >= (unsigned char)(signed char)~(unsigned char)sixty && (long)(unsigned char)(signed char)~sixty == 195L);
    return report("char_unary");
}
