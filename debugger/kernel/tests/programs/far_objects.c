/* Far data: objects behind the page window, a far pointer to them and a
   far function that reads them. */
@far const int squares[4] = {0, 1, 4, 9};
@far const char text[] = "paged";

@far int square(int i) { return squares[i]; }

@far int sum(@far const int *p, int n)
{
    int s = 0;
    while (n--)
        s += *p++;
    return s;
}

int main(void)
{
    @far const int *at = squares;
    return square(3) + sum(at, 4) + text[0] - 23 - 'p';
}
