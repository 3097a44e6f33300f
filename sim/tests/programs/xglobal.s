; HCS12X: a global store into RAM page 0xfe, read back through the local map
	switch	.text
start:	lds	#$3f00
	movb	#$0f,$10
	ldaa	#'G'
	gstaa	$e010
	ldab	$2010
	stab	$cf
	ldx	#$7fff
	addx	#1
	tfr	x,d
	bgnd
vectors:	section	.data
	dc.w	start
