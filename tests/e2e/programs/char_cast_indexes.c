/* an element of an array at a known address (global, local, a member
   array of a structure) indexed by a char converted to the other char
   type: the index is the converted byte's value */
#include "check.h"

unsigned char tab[256];
struct halves { unsigned char low[128]; unsigned char high[128]; } h;
struct rec { int a; unsigned char arr[256]; } st;
volatile char minus_one = -1;
volatile unsigned char all_ones = 255;
int wide = 0x1ff;

int main(void)
{
    unsigned char local[256];
    char c = minus_one;
    unsigned char u = all_ones;
    int i;
    for (i = 0; i < 256; i++)
        tab[i] = local[i] = st.arr[i] = (unsigned char)i;
    for (i = 0; i < 128; i++) {
        h.low[i] = (unsigned char)i;
        h.high[i] = (unsigned char)(i + 128);
    }
    CHECK(&tab[(unsigned char)c] == &tab[255] && tab[(unsigned char)c] == 255);
    CHECK(*(tab + (unsigned char)c) == 255 && local[(unsigned char)c] == 255);
    CHECK(st.arr[(unsigned char)c] == 255 && &st.arr[(unsigned char)c] == &st.arr[255]);
    CHECK(tab[(unsigned char)(char)wide] == 255);
    CHECK(h.high[(signed char)u] == 127 && &h.high[(char)u] == &h.low[127]);
    tab[(unsigned char)c] = 7;
    local[(unsigned char)c] = 8;
    st.arr[(unsigned char)c] = 9;
    CHECK(tab[255] == 7 && local[255] == 8 && st.arr[255] == 9 && st.a == 0);
    /* widened, the char keeps its own value */
    CHECK(h.high[(int)c] == 127 && tab[(unsigned)u] == 7);
    return report("char_cast_indexes");
}
