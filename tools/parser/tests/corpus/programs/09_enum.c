/* Enumerations sized to their values, used as constants and types. */
enum colour { RED, GREEN = 5, BLUE };
enum wide { LOW = -1, HIGH = 40000 };
enum colour paint = BLUE;

int shade(enum colour c)
{
    switch (c) {
    case RED: return 1;
    case GREEN: return 2;
    case BLUE: return 3;
    }
    return sizeof(enum wide);
}
