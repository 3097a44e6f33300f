* The statement language on the simulated chip's registers.
x $a = 0; x $b = 0
if ($b == 0) x 1; else x 2
if ($b) x 1; else x 2
if ($a == 0) { x 10; x 11 } else { x 12 } x 13
if x go
if (1) x 1; else
if (0) x 1; else
while ($b < 3) { x $b = $b + 1 }
while ($b > 0) x $b = $b - 1; x 99
while 1 x 1
do x $a = $a + 2; while ($a < 6); x $a
do { x $a } while (0); x 7
do { x 5 } x 6
dostuff
{ x 1; { x 2 } x 3 } x 4
{ x 1; x 2
x 1 x 2
x 1; } x 2
return; x 1
x 1; return; x 2
r
