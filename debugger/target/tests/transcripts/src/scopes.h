/* Statics in a header that both files of scopes.c's program include: each
 * file has its own level and depth (depth has no value given). */
static int level = 1;
static int depth;
