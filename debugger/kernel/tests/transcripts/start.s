; Start-up of the program of the load sessions: the stack, main, a stop.
	xdef	__stext
	xref	_main
	switch	.text
__stext:
	lds	#$3000
	jsr	_main
	bgnd
reset:	section	.data
	dc.w	__stext
