* A program linked without the flash configuration bytes: the load erases
* the flash, and with it the security byte at 0xff0f, which the image does
* not set, so the load programs it unsecured (0xfe); the reset of the
* second load finds an open chip.
load flashold.h12
load flashold.h12
dump 0xff00 0xff0f
* An image that sets the security byte itself (secure.s19: 0xff, secured)
* keeps its value: the reset of the next load secures the chip. The load
* says so and offers the unsecure; the batch answer is No, the session ends
* with status 1.
load secure.s19
load flashold.h12
quit
