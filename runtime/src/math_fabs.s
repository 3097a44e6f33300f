; double fabs(double x) and its single form __ffabs: the sign bit cleared.
	xdef	_fabs,__ffabs
	switch	.text
; result pointer at 2,s, x at 4,s
_fabs:
	ldx	2,s
	ldd	4,s
	anda	#$7f
	std	0,x
	movw	6,s,2,x
	movw	8,s,4,x
	movw	10,s,6,x
	rts
__ffabs:
	exg	d,x
	anda	#$7f
	exg	d,x
	rts
	end
