* The chip model names a DB128 but the chip's part identification says
* DP256: the load reports it before anything is erased, and the batch
* answer is No (status 1).
load flash.h12
quit
