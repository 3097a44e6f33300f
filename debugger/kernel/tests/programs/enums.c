/* Enumerations and their constants. */
enum color { RED, GREEN = 5, BLUE };
enum big { SMALL = 1, HUGE = 100000L };

/* BLUE follows GREEN as 6, so main returns 6 + 5 - 11 = 0. */
enum color paint = BLUE;
enum big size;

int main(void)
{
    enum color local = GREEN;
    size = HUGE;
    return paint + local - 11;
}
