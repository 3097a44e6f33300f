/* Bit-fields of char, int and long width. */
struct flags {
    unsigned int ready : 1;
    unsigned int mode : 3;
    unsigned int count : 12;
    unsigned char small : 2;
    unsigned long wide : 20;
};

struct flags state;

int main(void)
{
    state.ready = 1;
    state.mode = 5;
    state.wide = 0x12345;
    return state.ready + state.mode - 6;
}
