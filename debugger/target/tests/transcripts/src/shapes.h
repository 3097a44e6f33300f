/* Shapes: a header with a function of its own (a statement over three
 * lines) and the types the program names. */
typedef struct {
    int width;
    int height;
} box_t;

typedef enum { SHAPE_NONE, SHAPE_BOX, SHAPE_RING } shape_kind_t;

static int commas(const char *s)
{
    int n = 0;
    for (; *s != 0; ++s)
        if (*s == ',' ||
            *s == ';' ||
            *s == ':')
            ++n;
    return n;
}
