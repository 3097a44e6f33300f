* The data events of watching.steps by instruction steps.
load engine.h12
input watching.steps
