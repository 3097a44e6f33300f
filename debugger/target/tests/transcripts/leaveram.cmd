* Run control on the program of runs.c and work.c in RAM, in the
* background-opcode mode (the same steps as in the chip's flash, leaveflash).
load runs.h12
input leaving.steps
