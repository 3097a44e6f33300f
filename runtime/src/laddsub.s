; Long addition and subtraction (the same bits for signed and unsigned).
; c_ladd   X:D = X:D + (0,y)      Y kept
; c_lsub   X:D = X:D - (0,y)      Y kept
; c_lgadd  (0,y) = (0,y) + X:D    X:D = the result, Y kept
; c_lgsub  (0,y) = (0,y) - X:D    X:D = the result, Y kept
	xdef	c_ladd,c_lsub,c_lgadd,c_lgsub
	switch	.text
c_ladd:
	addd	2,y
	exg	d,x
	adcb	1,y
	adca	0,y
	exg	d,x
	rts
c_lsub:
	subd	2,y
	exg	d,x
	sbcb	1,y
	sbca	0,y
	exg	d,x
	rts
c_lgadd:
	addd	2,y
	std	2,y
	tfr	x,d
	adcb	1,y
	adca	0,y
	std	0,y
	tfr	d,x
	ldd	2,y
	rts
c_lgsub:
	pshx
	pshd
	ldd	2,y
	subd	0,s
	std	2,y
	ldd	0,y
	sbcb	3,s
	sbca	2,s
	std	0,y
	tfr	d,x
	ldd	2,y
	leas	4,s
	rts
	end
