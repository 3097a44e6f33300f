* A program linked without the flash configuration bytes leaves the
* security byte erased: the reset of the second load secures the chip.
* The load says so and offers the unsecure; the batch answer is No, the
* session ends with status 1.
load flashold.h12
load flashold.h12
quit
