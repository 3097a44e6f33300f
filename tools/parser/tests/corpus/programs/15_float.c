/* Floating point: float and double objects, conversions and literals. */
float f = 2.5f;
double d = 1e10;

double mix(int i, long l)
{
    f = f * 2 + i;
    d = d / l - f;
    return d > 0.5 ? d : -d;
}
