/* Names, homes and listings: a static object placed right after a 4-byte
 * global, a static function, a local whose value is known wherever it is
 * read (no code keeps it), functions whose last line ends them, and a line
 * of three statements (a macro's). */
#include "shapes.h"

long total_area;
static int max_depth;
static char message[8];
box_t boxes[2];
shape_kind_t kind = SHAPE_BOX;

#define SWAP(a, b) t = a; a = b; b = t

static void build_message(void)
{
    message[0] = 'o';
    message[1] = 'k';
}

int twice(int v) { return v + v; }

int add(int a, int b)
{
    int r;
    r = a + b;
    return r;
}

void swap_widths(void)
{
    int t;
    SWAP(boxes[0].width, boxes[1].width);
}

void tidy(void)
{
    swap_widths();
    kind = SHAPE_RING;
}

int main(void)
{
    int step = 2;
    boxes[1].width = 3;
    boxes[1].height = twice(boxes[1].width + step);
    total_area = add(boxes[1].width * boxes[1].height, commas("a,b;c"));
    build_message();
    tidy();
    max_depth = 7 + (int)total_area;
    return max_depth;
}
