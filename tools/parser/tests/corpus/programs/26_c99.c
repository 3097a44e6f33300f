/* Declarations after statements and designated initialisers (-c99). */
struct conf { int speed; char mode; long limit; };
struct conf defaults = { .limit = 1000, .speed = 9600 };
int sparse[] = { [3] = 7, [1] = 2 };

int configure(int k)
{
    k = k * 2;
    int doubled = k;
    int i;
    for (i = 0; i < 2; i++) doubled += sparse[i];
    return doubled + defaults.mode;
}
