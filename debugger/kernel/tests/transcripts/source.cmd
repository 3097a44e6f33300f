* The source commands over the program's tables and its source file.
files
load data.h12
files
funcs
funcs /n data.c:
funcs /v nofile.c:
funcs data.c
funcs /k
print data.c:24
print data.c:22:25
print main()
print twice()
print /a twice()
print nothing()
print counter
print 12
print
print /q main()
* Frames come with running: without one these need a frame.
move /u
frame
vars
