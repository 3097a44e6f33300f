/* String literals: shared, concatenated, in arrays and as arguments. */
int puts(const char *s);
char greeting[] = "hi" " there";
char *words[] = { "alpha", "beta", "gamma" };

int speak(void)
{
    puts("hello");
    puts("hello");
    puts(words[2]);
    return greeting[0] + "xyz"[1];
}
