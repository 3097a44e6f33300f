; calls a function in flash page 0x31 through the program window
	switch	.text
start:	lds	#$3f00
	call	far_fn,$31
	stab	$cf
	ldab	#3
	bgnd
bank1:	section	.text
far_fn:	ldab	#'P'
	rtc
vectors:	section	.data
	dc.w	start
