* Run control on the program of runs.c and work.c built for the HCS12X and
* linked by the kit's own hcs12x.lkf into the chip's flash, where
* breakpoints live in the chip's breakpoint module (the same steps as
* leaveflash on the HCS12).
load runsflashx.h12
input leaving.steps
