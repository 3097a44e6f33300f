* The program named on the command line was loaded before this file ran.
output startup.out
x 0x10 + 1
quit
