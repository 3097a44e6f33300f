/* Const data, const pointers and strings in constant space. */
const int limits[3] = { 10, 20, 30 };
const char message[] = "hello";
const char *const names[2] = { "one", "two" };
const float scale = 1.5;

int limit(int k)
{
    return limits[k] + message[0] + names[1][0] + (int)scale;
}
