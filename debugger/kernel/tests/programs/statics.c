/* Statics: file-level and function-level static objects. */
static int hidden = 7;
static const char table[4] = {1, 2, 3, 4};

static int calls(void)
{
    static int count;
    return ++count + table[count & 3];
}

int main(void)
{
    hidden += calls();
    return hidden > 100;
}
