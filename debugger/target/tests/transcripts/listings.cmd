* Listings of lines inside nested statements (a loop holding an if, in a
* header): each line's code under that line, once; a loop's increment and
* an if's test, whose records span their bodies, are not listed under the
* lines of the body, nor do they take the place of the body's own code.
load shapes.h12
print /A shapes.h:13:18
print /A shapes.h:17:17
print /A shapes.h:16:18
