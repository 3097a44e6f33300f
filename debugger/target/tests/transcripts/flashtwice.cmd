* A DP256 with the default options (erase and reset on load) and the
* chip's breakpoint module: the program linked with the kit's hcs12.lkf is
* programmed, loaded a second time after the reset (its security byte left
* the chip unsecured), and run to two function breakpoints, one comparator
* each.
load flash.h12
dump 0xff0d, 3
load flash.h12
break main
break add()
go
eval counter, total
go
stack
quit
