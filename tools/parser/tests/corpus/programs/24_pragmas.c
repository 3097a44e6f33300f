/* Space, section and align pragmas. */
#pragma space [] @near
#pragma space () @far
int data_word;
int code_word(void) { return data_word; }
#pragma section const {konst}
const int table[2] = { 1, 2 };
#pragma section {}
#pragma align on
struct aligned { char c; int i; } a;
#pragma align off
struct packed { char c; int i; } p;
/* The two structures have the same members, one declared under align on, the other under align
   off; table[1] adds 2. */
int sizes(void) { return sizeof a + sizeof p + table[1]; }
