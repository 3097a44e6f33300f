; double fmod(double x, double y) and its single form __ffmod, exact:
; x - n y for the integer n that x / y rounded toward zero is, with the
; sign of x. An infinite x, a zero y or a NaN give a NaN; an infinite y
; gives x.
	xdef	_fmod,__ffmod
	xref	__mfd2,__mff2,__fpnorm,__xsub,__fpshl
	switch	.text
_fmod:
	ldx	#k_fmod
	jmp	__mfd2
__ffmod:
	ldy	#k_fmod
	jmp	__mff2
; X = x unpacked (the result), Y = y unpacked
k_fmod:
	ldaa	1,x
	ldab	1,y
	cmpa	#3
	beq	fm_nan
	cmpb	#3
	beq	fm_nan
	cmpa	#2
	beq	fm_nan
	cmpb	#1
	beq	fm_nan
	cmpb	#2
	beq	fm_out
	cmpa	#1
	beq	fm_out
; both finite and not zero: |x| < |y| gives x
	ldd	2,x
	subd	2,y
	bmi	fm_out
	pshd
	bsr	fm_sub
; the remainder of M(x) * 2^n by M(y), one bit at a time
fm_loop:
	ldd	0,s
	beq	fm_done
	subd	#1
	std	0,s
	jsr	__fpshl
	bcs	fm_take
	bsr	fm_sub
	bra	fm_loop
fm_take:
	bsr	fm_minus
	bra	fm_loop
fm_done:
	leas	2,s
	movw	2,y,2,x
	jmp	__fpnorm
fm_nan:
	movb	#3,1,x
fm_out:
	rts
; M(x) -= M(y) when M(x) >= M(y)
fm_sub:
	ldd	4,x
	cpd	4,y
	bne	fs_cmp
	ldd	6,x
	cpd	6,y
	bne	fs_cmp
	ldd	8,x
	cpd	8,y
	bne	fs_cmp
	ldd	10,x
	cpd	10,y
fs_cmp:
	blo	fs_out
fm_minus:
	leax	4,x
	leay	4,y
	jsr	__xsub
	leax	-4,x
	leay	-4,y
fs_out:
	rts
	end
