x 1
input lib/second.cmd
nosuch
