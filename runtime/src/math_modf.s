; double modf(double x, double *ip) and its single form __fmodf, exact:
; *ip = x rounded toward zero, the result x - *ip, both with the sign of
; x (an infinity gives itself and a zero, a NaN two NaNs).
	xdef	_modf,__fmodf
	xref	__mtrunc,__fpunpd,__fpunpf,__fppackd,__fppackf,__fpnorm
	switch	.text
; frame: 0 unpacked (12); return address 12, result pointer 14, x 16, ip 24
_modf:
	leas	-12,s
	ldx	24,s
	leay	16,s
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	ldd	#8
	jsr	__mtrunc
	tfr	s,x
	leay	16,s
	jsr	__fpunpd
	bsr	mo_frac
	ldy	14,s
	jsr	__fppackd
	leas	12,s
	rts
; frame: 0 unpacked, 12 x; return address 16, ip 18
__fmodf:
	leas	-16,s
	stx	12,s
	std	14,s
	ldy	18,s
	stx	0,y
	std	2,y
	tfr	y,x
	ldd	#4
	jsr	__mtrunc
	tfr	s,x
	leay	12,s
	jsr	__fpunpf
	bsr	mo_frac
	leay	12,s
	jsr	__fppackf
	ldx	12,s
	ldd	14,s
	leas	16,s
	rts
; the unpacked value at X less its integral part: an infinity becomes a
; zero, a NaN stays
mo_frac:
	ldaa	1,x
	cmpa	#2
	bne	mf_fin
	movb	#1,1,x
	rts
mf_fin:
	tsta
	bne	mf_out
	ldd	2,x
	bmi	mf_out
	cpd	#63
	bge	mf_zero
; the top E + 1 bits of M are the integral part
	addd	#1
	pshx
mf_bytes:
	cmpb	#8
	blo	mf_bits
	clr	4,x
	inx
	subb	#8
	bra	mf_bytes
mf_bits:
	ldaa	#$ff
	tstb
	beq	mf_and
mf_sh:
	lsra
	dbne	b,mf_sh
mf_and:
	anda	4,x
	staa	4,x
	pulx
	jmp	__fpnorm
mf_zero:
	movb	#1,1,x
mf_out:
	rts
	end
