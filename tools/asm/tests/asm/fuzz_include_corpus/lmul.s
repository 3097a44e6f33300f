; Long multiplication (the low 32 bits of the product; signedness does not
; change them). Longs in registers are X:D, X the high word; in memory high
; word first.
;
; c_lmul   X:D = X:D * (0,y)      Y kept
; c_lgmul  (0,y) = (0,y) * X:D    X:D = the product too, Y kept
; c_lmlsw  X:D = X:D * Y          Y a signed int, kept
; c_lmluw  X:D = X:D * Y          Y an unsigned int, kept
	xdef	c_lmul,c_lgmul,c_lmlsw,c_lmluw
	switch	.text
c_lmul:
	pshy
	pshx
	pshd
	ldx	4,s
	ldd	2,s
	ldy	2,x
	emul
	pshd
	ldd	2,s
	ldy	0,x
	emul
	addd	0,s
	std	0,s
	ldd	2,s
	ldy	2,x
	emul
	pshd
	tfr	y,d
	addd	2,s
	tfr	d,x
	puld
	leas	6,s
	puly
	rts

c_lgmul:
	bsr	c_lmul
	std	2,y
	stx	0,y
	rts

c_lmlsw:
	pshy
	cpy	#0
	bmi	mw_neg
c_lmluw_in:
	movw	#0,2,-s
	bra	mw_go
mw_neg:
	movw	#$ffff,2,-s
mw_go:
	tfr	s,y
	bsr	c_lmul
	leas	2,s
	puly
	rts
c_lmluw:
	pshy
	bra	c_lmluw_in
	end
