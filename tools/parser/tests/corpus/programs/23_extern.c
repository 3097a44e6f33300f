/* External declarations, tentative definitions and redeclarations. */
extern int shared;
extern int later(int);
int shared;
int counter;
extern int counter;
static int hidden = 4;

int later(int k) { return k + shared + counter + hidden; }

int use(void)
{
    extern int elsewhere;
    return later(elsewhere);
}
