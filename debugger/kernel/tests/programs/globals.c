/* Globals: defined at file level and used by main. */
int counter = 3;
char name[8] = "abc";
long big;
unsigned char *cursor;
const int limits[2][3] = {{1, 2, 3}, {4, 5, 6}};

int main(void)
{
    counter++;
    big = counter + limits[1][2];
    cursor = (unsigned char *)name;
    return *cursor - 'a';
}
