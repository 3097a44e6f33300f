/* A shared library for the tests of the dynamic-library stand-in: two
 * exports, one of them a function. */
int dynlib_fixture_value = 1234;
int dynlib_fixture_twice(int x) { return 2 * x; }
