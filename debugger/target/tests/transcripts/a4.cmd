* The settings of a fresh install: an A4, whose breakpoint module is
* missing, and a reset on connection.
regs
