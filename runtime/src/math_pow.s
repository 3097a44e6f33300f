; double pow(double x, double y) and its single form _fpow, within one unit
; in the last place for results of ordinary size; the special cases as C99
; Annex F has them (pow(x, +-0) and pow(+1, y) are 1, NaN in, NaN out
; otherwise; a negative x to a power that is not an integer gives a NaN).
;
; |x|^y = e^(y log|x|): the logarithm with 80 bits of mantissa, the product
; as 16.80 fixed point into the exponential.
	xdef	_pow,__fpow
	xref	__mfd2,__mff2,__xlog,__xexpf,__xmul,__fpnorm,__xfix,__xnegw,__xmul4n,__xone
	switch	.text
_pow:
	ldx	#k_pow
	jmp	__mfd2
__fpow:
	ldy	#k_pow
	jmp	__mff2
; frame: 0 the result's sign, 1 mode, 2 kind of y, 4 log|x| (unpacked),
; 16 its mantissa's 80 bits, then w in 16.80, 28 X, 30 Y, 32 the bits of
; log|x| after its mantissa, 34 the shift, 38 the product
; (after 14 zero bytes), 70 its bits from w on (13 bytes)
SGN:	equ	0
MODE:	equ	1
KY:	equ	2
LL:	equ	4
FF:	equ	16
SX:	equ	28
SY:	equ	30
LX:	equ	32
SHF:	equ	34
BUF:	equ	38
TB:	equ	70
FR:	equ	84
k_pow:
	leas	-FR,s
	stx	SX,s
	sty	SY,s
	stab	MODE,s
	clr	SGN,s
	ldaa	1,y
	cmpa	#1
	lbeq	pw_one
; x = +1
	ldaa	1,x
	bne	pw_n1
	tst	0,x
	bmi	pw_n1
	ldd	2,x
	bne	pw_n1
	ldd	4,x
	cpd	#$8000
	bne	pw_n1
	ldd	6,x
	bne	pw_n1
	ldd	8,x
	bne	pw_n1
	ldd	10,x
	lbeq	pw_one
pw_n1:
	ldaa	1,x
	cmpa	#3
	lbeq	pw_nan
	ldaa	1,y
	cmpa	#3
	lbeq	pw_nan
	bsr	y_kind
	stab	KY,s
	ldaa	1,x
	cmpa	#1
	beq	pw_x0
; an infinite x first: its exponent word is not set, so x_vs1 cannot
; weigh it against 1
	cmpa	#2
	lbeq	pw_xinf
	ldaa	1,y
	cmpa	#2
	beq	pw_yinf
; finite x: a negative one needs an integral y
	tst	0,x
	bpl	pw_fin
	ldab	KY,s
	lbeq	pw_nan
	cmpb	#2
	bne	pw_fin
	movb	#$80,SGN,s
	lbra	pw_fin
; x = +-0: y < 0 gives an infinity, y > 0 a zero, signed for odd y
pw_x0:
	ldab	KY,s
	cmpb	#2
	bne	pw_x0s
	movb	0,x,SGN,s
pw_x0s:
	tst	0,y
	lbmi	pw_inf
	lbra	pw_zero
; y = +-inf: against |x| = 1
pw_yinf:
	bsr	x_vs1
	lbeq	pw_one
	eora	0,y
	lbmi	pw_zero
	lbra	pw_inf
; x = +-inf
pw_xinf:
	tst	0,x
	bpl	pw_xis
	ldab	KY,s
	cmpb	#2
	bne	pw_xis
	movb	#$80,SGN,s
pw_xis:
	tst	0,y
	lbmi	pw_zero
	lbra	pw_inf
; B = 0 y not an integer, 1 an even integer (or a zero or an infinity),
; 2 an odd integer; X, Y kept. The units bit of a finite y is bit
; p = 63 - E of M; below it are the fraction bits.
; frame: 0 p / 8, 1 p (then the fraction bits seen), 2 X
y_kind:
	ldaa	1,y
	bne	yk_even
	ldd	2,y
	bmi	yk_frac
	cpd	#64
	bge	yk_even
	pshx
	ldd	#63
	subd	2,y
	pshb
	lsrb
	lsrb
	lsrb
	pshb
	negb
	addb	#11
	leax	b,y
	ldab	1,s
	andb	#7
	ldaa	#1
	tstb
	beq	yk_m
yk_sh:
	lsla
	dbne	b,yk_sh
yk_m:
	tfr	a,b
	decb
	andb	0,x
	stab	1,s
	anda	0,x
	ldab	0,s
	beq	yk_done
yk_or:
	inx
	psha
	ldaa	0,x
	oraa	2,s
	staa	2,s
	pula
	dbne	b,yk_or
yk_done:
	ldab	1,s
	leas	2,s
	pulx
	tstb
	bne	yk_frac
	ldab	#1
	tsta
	beq	yk_out
	incb
	rts
yk_frac:
	clrb
	rts
yk_even:
	ldab	#1
yk_out:
	rts
; compares |x| with 1: Z set when equal; A = $80 when less, 0 when greater
x_vs1:
	ldd	2,x
	bmi	xv_less
	bne	xv_more
	ldd	4,x
	cpd	#$8000
	bne	xv_more
	ldd	6,x
	bne	xv_more
	ldd	8,x
	bne	xv_more
	ldd	10,x
	bne	xv_more
	rts
xv_less:
	ldaa	#$80
	rts
xv_more:
	ldab	#1
	clra
	tstb
	rts
pw_one:
	ldx	SX,s
	jsr	__xone
	bra	pw_out
pw_nan:
	ldx	SX,s
	movb	#3,1,x
	bra	pw_out
pw_inf:
	ldx	SX,s
	movb	#2,1,x
	bra	pw_sign
pw_zero:
	ldx	SX,s
	movb	#1,1,x
pw_sign:
	movb	SGN,s,0,x
pw_out:
	leas	FR,s
	rts
; |x|^y = e^(y log|x|); |x| = 1 (x = -1, y an integer) is 1 with the
; sign of an odd y, whatever the size of y (log|x| = 0 has no exponent
; the product's scaling could use)
pw_fin:
	jsr	x_vs1
	bne	pw_log
	ldx	SX,s
	jsr	__xone
	lbra	pw_sign
pw_log:
	leay	LL,s
	ldab	#12
pw_cp:
	movb	1,x+,1,y+
	dbne	b,pw_cp
	leax	LL,s
	clr	0,x
	ldab	MODE,s
	jsr	__xlog
; w = y log|x|: M(y) times the 80 bits of log|x|'s mantissa is P (144
; bits, 2^-142 units) times 2^(Ey + El); |w| >= 2^(Ey + El), so from
; Ey + El >= 10 on the result is an infinity or 0. Otherwise the
; fixed-point w (16.80) is P >> (62 - Ey - El), from 0 when the shift
; reaches 144.
	std	LX,s
	ldy	SY,s
	ldaa	0,x
	eora	0,y
	staa	0,x
	ldd	2,x
	addd	2,y
	cpd	#10
	blt	pw_w
	tst	0,x
	lbmi	pw_zero
	lbra	pw_inf
pw_w:
	coma
	comb
	addd	#63
	cpd	#144
	lblo	pw_p
	ldx	SX,s
	jsr	__xone
	lbra	pw_sign
; B = the mantissa of log|x| and its 16 further bits (10 bytes, in FF)
pw_p:
	std	SHF,s
	leay	FF,s
	movw	4,x,0,y
	movw	6,x,2,y
	movw	8,x,4,y
	movw	10,x,6,y
	ldd	LX,s
	std	8,y
; P (at BUF + 14, 9 words, after 14 zero bytes) = M(y) times B
	leay	BUF,s
	ldab	#14
pw_clr:
	clr	1,y+
	dbne	b,pw_clr
	leax	BUF+14,s
	ldy	SY,s
	leay	4,y
	tfr	s,d
	addd	#FF
	movb	#5,1,-s
	jsr	__xmul4n
	leas	1,s
; the low 13 bytes of P >> 8a (a = shift / 8) start at BUF + 19 - a;
; shifted right by shift & 7, their last 12 are w in 16.80
	ldd	SHF,s
	lsrd
	lsrd
	lsrd
	negb
	addb	#19
	leay	BUF,s
	leay	b,y
	leax	TB,s
	ldab	#13
pw_cb:
	movb	1,y+,1,x+
	dbne	b,pw_cb
	ldab	SHF+1,s
	andb	#7
	beq	pw_f
pw_sh:
	leax	TB,s
	ldaa	#13
	clc
pw_sb:
	ror	1,x+
	dbne	a,pw_sb
	dbne	b,pw_sh
pw_f:
	leax	TB+1,s
	tst	LL,s
	bpl	pw_e
	ldab	#6
	jsr	__xnegw
pw_e:
	tfr	x,y
	ldx	SX,s
	ldab	MODE,s
	jsr	__xexpf
	ldaa	SGN,s
	oraa	0,x
	staa	0,x
	lbra	pw_out
	end
