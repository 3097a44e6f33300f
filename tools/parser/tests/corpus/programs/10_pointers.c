/* Pointer arithmetic, pointers to pointers, arrays of pointers. */
char buffer[16];
char *cursor = buffer;
char *table[3] = { buffer, buffer + 4, 0 };
int values[4] = { 1, 2, 3, 4 };

int walk(char **pp, int n)
{
    int total = 0;
    int *ip = values;
    while (n-- > 0) {
        total += *ip++;
        *(*pp)++ = (char)total;
    }
    return total + (int)(ip - values);
}
