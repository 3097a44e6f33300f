* The data events of watching.steps on the HCS12X's breakpoint module.
load engine.h12
input watching.steps
