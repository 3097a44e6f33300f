/* A static in a header that both files of scopes.c's program include: each
 * file has its own level. */
static int level = 1;
