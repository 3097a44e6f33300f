/* Unions, anonymous members and the sizes they take. */
union value { char c; int i; long l; float f; };
struct tagged { char kind; union { int i; long l; }; };

union value v;
struct tagged t;

long read_value(void)
{
    v.i = 3;
    t.kind = 1;
    t.l = v.l;
    return t.i + sizeof(union value) + sizeof t;
}
