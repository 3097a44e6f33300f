/* Shifts by a variable count loop backwards inside an expression, also in
   both arms of a conditional; casts to far pointers build the page and the
   address of an object. */
int n;
unsigned u;
char c;
char buf[4];
@far char *fp;
long lv;

int shifts(int k)
{
    n = (n << k) + (u >> k) + (c << k);
    lv = lv << k;
    if ((lv >> k) != 0 && (c >> k) == 1)
        return n ? (u >> k) : (n << k);
    return -k;
}

void far_casts(int i)
{
    fp = (@far char *)buf;
    fp = (@far char *)&buf[1];
    fp = (@far char *)&buf[i];
}
