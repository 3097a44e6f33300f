* The same program on an HCS12X chip behind the simulated pod.
load prog.h12
regs
eval counter, limit
update counter = 9
update limit = 0x7fff
eval counter, limit
x $y = 0x55aa; x $b = 3
regs
