   1                     ; options: -xx
   2                     ; Line records of an assembly source and the symbol block of -xx.
   3                     	xdef	main, counter
   4                     	switch	.text
   5  0000 b60000        main:	ldaa	counter
   6  0003 42            	inca
   7  0004 7a0000        	staa	counter
   8  0007 0701          	bsr	helper
   9  0009 3d            	rts
  10  000a c601          helper:	ldab	#1
  11  000c 3d            	rts
  12                     	switch	.bss
  13                     counter:	ds.b	1
  14                     scratch:	ds.b	3
  15                     	switch	.data
  16  0000 00010002      words:	dc.w	1,2
  17                     	switch	.text
  18  000d a7            	nop
  19  000e 00000001      	dc.w	words, scratch
