* Never run: without a USB pod the parallel port is tried, and there is none.
regs
