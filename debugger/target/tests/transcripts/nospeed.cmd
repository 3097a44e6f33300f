* Never run: no speed reaches the chip, and the stored one is kept.
regs
