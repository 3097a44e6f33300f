* Run control on the program of runs.c and work.c linked by the kit's own
* hcs12.lkf into the chip's flash, where breakpoints live in the chip's
* breakpoint module (the same steps as in RAM, leaveram).
load runsflash.h12
input leaving.steps
