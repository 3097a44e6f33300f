; double floor(double x), double ceil(double x) and their single forms
; (__ffloor, __fceil), exact: the fraction bits of the IEEE value are
; cleared, and the magnitude raised by one unit where the rounding goes
; away from zero.
; __mtrunc  the value at X (B = 8: double, 4: float) rounded in place:
;           A = 0 toward zero, 1 down, 2 up; X, Y kept
	xdef	_floor,_ceil,__ffloor,__fceil,__mtrunc
	switch	.text
_floor:
	ldaa	#1
	bra	fl_d
_ceil:
	ldaa	#2
; result pointer at 2,s, x at 4,s
fl_d:
	ldx	2,s
	movw	4,s,0,x
	movw	6,s,2,x
	movw	8,s,4,x
	movw	10,s,6,x
	ldab	#8
	bra	__mtrunc
__ffloor:
	pshd
	ldaa	#1
	bra	fl_f
__fceil:
	pshd
	ldaa	#2
fl_f:
	pshx
	tfr	s,x
	ldab	#4
	bsr	__mtrunc
	pulx
	puld
	rts
; frame: 0 mode, 1 size, 2 fraction bits not zero, 3 fraction bit count,
; 4 Y
__mtrunc:
	pshy
	leas	-4,s
	std	0,s
	clr	2,s
	cmpb	#8
	bne	mt_exf
	ldd	0,x
	anda	#$7f
	lsrd
	lsrd
	lsrd
	lsrd
	subd	#1023
	bmi	mt_small
	cpd	#52
	bge	mt_out
	negb
	addb	#52
	bra	mt_frac
mt_exf:
	ldd	0,x
	anda	#$7f
	lsld
	tab
	clra
	subd	#127
	bmi	mt_small
	cpd	#23
	bge	mt_out
	negb
	addb	#23
; B = the count of fraction bits (1..52): cleared from the end
mt_frac:
	stab	3,s
	ldab	1,s
	leay	b,x
	ldab	3,s
mt_bytes:
	cmpb	#8
	blo	mt_part
	ldaa	1,-y
	oraa	2,s
	staa	2,s
	clr	0,y
	subb	#8
	bra	mt_bytes
mt_part:
; Y = one past the byte holding the unit bit's place; B = its bit
	ldaa	#1
	tstb
	beq	mt_unit
	dey
mt_mask:
	lsla
	dbne	b,mt_mask
; A = the unit (1 << bits); the fraction bits of this byte are below it
	psha
	deca
	anda	0,y
	oraa	3,s
	staa	3,s
	pula
	psha
	nega
	anda	0,y
	staa	0,y
	pula
	bra	mt_up
mt_unit:
	dey
mt_up:
; A = the unit at (0,y); rounded up in magnitude when bits were cut and
; the mode goes away from zero for this sign
	tst	2,s
	beq	mt_out
	ldab	0,s
	beq	mt_out
	tst	0,x
	bmi	mt_neg
	cmpb	#2
	bne	mt_out
	bra	mt_add
mt_neg:
	cmpb	#1
	bne	mt_out
mt_add:
	adda	0,y
	staa	0,y
mt_carry:
	bcc	mt_out
	dey
	ldaa	0,y
	adca	#0
	staa	0,y
	bra	mt_carry
; |x| < 1: +-0 stays, otherwise +-0 or +-1
mt_small:
	ldab	1,s
	decb
	ldaa	0,x
	anda	#$7f
mt_or:
	oraa	b,x
	dbne	b,mt_or
	tsta
	beq	mt_out
	ldaa	0,x
	anda	#$80
	staa	0,x
	ldab	1,s
	decb
mt_clr:
	clr	b,x
	dbne	b,mt_clr
; A = the sign: 1.0 for floor of a negative or ceil of a positive
	ldab	0,s
	tsta
	bmi	mt_sn
	cmpb	#2
	bne	mt_out
	bra	mt_one
mt_sn:
	cmpb	#1
	bne	mt_out
mt_one:
	ldab	1,s
	cmpb	#8
	bne	mt_onef
	ldd	#$3ff0
	bra	mt_set
mt_onef:
	ldd	#$3f80
mt_set:
	oraa	0,x
	std	0,x
mt_out:
	leas	4,s
	puly
	rts
	end
