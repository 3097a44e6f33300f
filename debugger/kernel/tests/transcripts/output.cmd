* Output redirection and the write command.
output out.txt
x 1
output /A out.txt
x 2; output
x 3
output
output /Z out.txt
write /E /M all.cmd
write /F empty.cmd
write /Q bad.cmd
write nodir/x.cmd
output nodir/y.txt
cmdwin /S /H
