* An entry point name without its symbol ends the session with a failure.
load /O:nosuch prog.h12
regs
