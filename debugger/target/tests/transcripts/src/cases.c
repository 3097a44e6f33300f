/* Statements after case and goto labels standing on lines of their own,
 * one of them a call. */
int marks, words, depth;

int count_word(int n)
{
    words = words + n;
    return words;
}

int classify(char c)
{
    int r = 0;
    switch (c) {
    case ',':
    case ';':
        marks = marks + 1;
        break;
    case '(':
        depth = depth + 1;
        break;
    default:
        r = count_word(1);
        break;
    }
    return r;
}

int main(void)
{
    const char *s = "a,(b";
again:
    classify(*s);
    if (*++s != 0)
        goto again;
    return words;
}
