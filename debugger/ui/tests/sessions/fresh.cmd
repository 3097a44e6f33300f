* A first start: no settings file, the program of the command line in the
* chip's flash, run to a breakpoint. No window shows the command output
* on a first start: the values go to a file channel.
break twice
go
fopen /c:1 fresh.out
fwrite /c:1 "n=%d counter=%d\n", n, counter
fclose /c:1
quit
