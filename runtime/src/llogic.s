; Long bitwise operations and negation.
; c_land, c_lor, c_lxor     X:D = X:D op (0,y)     Y kept
; c_lgand, c_lgor, c_lgxor  (0,y) = (0,y) op X:D   X:D = the result, Y kept
; c_lneg                    X:D = -X:D
	xdef	c_land,c_lor,c_lxor,c_lgand,c_lgor,c_lgxor,c_lneg
	switch	.text
c_land:
	anda	2,y
	andb	3,y
	exg	d,x
	anda	0,y
	andb	1,y
	exg	d,x
	rts
c_lor:
	oraa	2,y
	orab	3,y
	exg	d,x
	oraa	0,y
	orab	1,y
	exg	d,x
	rts
c_lxor:
	eora	2,y
	eorb	3,y
	exg	d,x
	eora	0,y
	eorb	1,y
	exg	d,x
	rts
c_lgand:
	bsr	c_land
lg_store:
	std	2,y
	stx	0,y
	rts
c_lgor:
	bsr	c_lor
	bra	lg_store
c_lgxor:
	bsr	c_lxor
	bra	lg_store
c_lneg:
	pshx
	pshd
	ldd	#0
	subd	0,s
	std	0,s
	ldd	#0
	sbcb	3,s
	sbca	2,s
	tfr	d,x
	puld
	leas	2,s
	rts
	end
