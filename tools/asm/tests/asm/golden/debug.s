; options: -xx
; Line records of an assembly source and the symbol block of -xx.
	xdef	main, counter
	switch	.text
main:	ldaa	counter
	inca
	staa	counter
	bsr	helper
	rts
helper:	ldab	#1
	rts
	switch	.bss
counter:	ds.b	1
scratch:	ds.b	3
	switch	.data
words:	dc.w	1,2
	switch	.text
	nop
	dc.w	words, scratch
