* The chip model names a TK144 but the chip is a DP256: the flash erase
* of the load fails and the batch answer is No. The load stops the command
* file: the go below never runs, the target stays stopped, status 1.
load flash.h12
go
quit
