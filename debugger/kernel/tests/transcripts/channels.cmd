* File channels: formatted writes and reads through numbered channels.
load data.h12
update counter = 42
update total = -7
fopen /c:1 out.txt
fwrite /c:1 "[%5d][%-5d][%05d][%#x][%+d][%x][%X][%o][%#o][%u]\n", counter, counter, counter, 255, 7, 255, 255, 8, 8, total
fwrite /c:1 "[% d][%.3d][%8.2f][%e][%E][%c][%p][%#p][%*d][%%][%q]\n", counter, 5, 3.14159, 1500.0, 0.5, 65, 10, 255, 4, 9
fwrite /c:1 "%f|%.0f|%.0f|%.0f|%.2f\n", 1e20, 0.5, 1.5, 2.5, 0.125
fwrite /c:1 "\t12 34\n"
fwrite /c:1 "%d", counter, 1
fwrite /c:1 "%d %d\n", 1
fclose /c:1
fopen /c:1 out.txt
fopen /c:1 other.txt
fopen /a /c:2 out.txt
fwrite /c:2 "1 , 2\nabc 0x1f -5 077\n"
rewind 2
fread /c:2 "[%d]", counter
fread /c:2 "%s", nothing
fclose 2
fopen /c:3 in.txt
fwrite /c:3 "12 34\n1 , 2\nxyz 0x1f -5 077 2.5e1\n"
rewind /c:3
fread /c:3 "%d %d", counter, total
eval counter, total
fread /c:3 "%d,%d", counter, total
fread /c:3 ",%d", total
fread /c:3 " %s", name[0], name[1], name[2], name[3]
eval /s name
fread /c:3 "%i %i %o %f", counter, total, path[0].x, ratio
eval counter, total, path[0].x, ratio
fread /c:3 "%d", counter
fread /c:3 "%d", counter; eval 99
rewind /c:3
fread /c:3 "%*d %n", counter
eval counter
fclose /c:3
* Errors of the commands.
fclose 3
rewind /x:3
fread "%d", counter
fread /c:9 "%d", counter
fwrite /c:1 %d
fwrite /c:1 "%d
fwrite /c:1 "%d", 1, 2
fopen out.txt
fopen /c:4
fopen /c:5 nodir/x.txt
remove nosuch.txt
remove in.txt
fclose 1
