/* The program of the data, source and channel sessions. data.s is this
   file compiled with "vtm12 +hcs12 +debug -s data.c"; start.s starts it. */
struct point { int x, y; };
struct flags { unsigned ready : 1, mode : 3; };
enum color { red, green = 5, blue };

int counter;
long total;
char name[8];
char *text;
unsigned char bytes[4];
struct point origin;
struct point path[3];
struct point *cursor;
struct flags state;
enum color paint;
float ratio;
double scale;

static int twice(int v)
{
    return v + v;
}

int main(void)
{
    int step = 2;
    cursor = &path[1];
    counter = twice(counter + step);
    return counter;
}
