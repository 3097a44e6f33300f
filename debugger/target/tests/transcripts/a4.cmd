* An A4 (no longer the chip of a fresh install), whose breakpoint module
* is missing, and a reset on connection.
regs
