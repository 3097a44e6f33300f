* Never run: the chip fails the register test and the answer is No.
regs
