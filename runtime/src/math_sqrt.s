; double sqrt(double x) and its single form __fsqrt, correctly rounded.
; sqrt(-0) is -0, a negative x or a NaN gives a NaN.
; __xsqrt  the kernel on the unpacked value at X (B = 0 double, 1 float
;          rounding; 2: the 64-bit root, not rounded to either)
;
; 1/sqrt(m) (m the mantissa scaled into [1, 4)) comes from a 16-bit
; integer root by two steps of Newton's iteration y += y (1 - m y^2) / 2
; in 64-bit fixed point; the root is m y. Within a few units of a
; rounding midpoint, the midpoint's square is compared with m exactly.
	xdef	_sqrt,__fsqrt,__xsqrt
	xref	__mfd1,__mff1,__xmul,__xmuls,__xadd,__xsub,__xneg,__xmul4n,__fpshl,__fpshr
	switch	.text
_sqrt:
	ldx	#__xsqrt
	jmp	__mfd1
__fsqrt:
	ldy	#__xsqrt
	jmp	__mff1
; frame: 0 m (2.62), 8 y (0.64), 16 t, 24 e, 32 X, 34 mode, 35 E odd,
; 36 square (16)
MM:	equ	0
YY:	equ	8
TT:	equ	16
EE:	equ	24
SX:	equ	32
MODE:	equ	34
ODD:	equ	35
SQ:	equ	36
FR:	equ	52
__xsqrt:
	ldaa	1,x
	beq	sq_fin
	cmpa	#1
	beq	sq_out
	tst	0,x
	bmi	sq_nan
	cmpa	#2
	beq	sq_out
sq_nan:
	movb	#3,1,x
sq_out:
	rts
sq_fin:
	tst	0,x
	bmi	sq_nan
	leas	-FR,s
	stx	SX,s
	stab	MODE,s
; m = M / 2^63 (E even) or M / 2^62 (E odd) in 2.62
	leay	MM,s
	movw	4,x,0,y
	movw	6,x,2,y
	movw	8,x,4,y
	movw	10,x,6,y
	ldab	3,x
	andb	#1
	stab	ODD,s
	bne	sq_m
	exg	x,y
	leax	-4,x
	jsr	__fpshr
	leax	4,x
	exg	x,y
sq_m:
; E = floor(E / 2)
	ldd	2,x
	asra
	rorb
	std	2,x
; s = isqrt(N), N = the top 32 bits of m (m * 2^30), by s = (s + N/s)/2
; from above; then y0 = 2^31 / s (1/sqrt(m) in 0.16)
	ldx	#$ffff
	ldd	MM,s
	cpd	#$ffff
	beq	sq_isd
sq_isq:
	ldy	MM,s
	ldd	MM+2,s
	ediv
	tfr	y,d
	pshx
	addd	0,s
	rora
	rorb
	cpd	2,s+
	bhs	sq_isd
	tfr	d,x
	bra	sq_isq
sq_isd:
	ldy	#$7fff
	ldd	#$ffff
	ediv
	sty	YY,s
	movw	#0,YY+2,s
	movw	#0,YY+4,s
	movw	#0,YY+6,s
	bsr	sq_step
	bsr	sq_step
; the root m y in 2.62: M = twice that, in [2^63, 2^64)
	leax	TT,s
	leay	YY,s
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	leay	MM,s
	jsr	__xmul
	leax	-4,x
	jsr	__fpshl
	leax	4,x
	ldy	SX,s
	movw	0,x,4,y
	movw	2,x,6,y
	movw	4,x,8,y
	movw	6,x,10,y
	ldab	MODE,s
	cmpb	#2
	beq	sq_done
	bsr	sq_round
sq_done:
	ldx	SX,s
	leas	FR,s
	rts
; one step (offsets + 2): t = y y, t = m t, e = 1 - t (2.62), y += y e / 2
sq_step:
	leax	TT+2,s
	leay	YY+2,s
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	jsr	__xmul
	leax	EE+2,s
	leay	MM+2,s
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	leay	TT+2,s
	jsr	__xmul
	jsr	__xneg
	ldd	0,x
	addd	#$4000
	std	0,x
; y e in 2.62 units is y e / 2 in 0.64 units, shifted left by one
	leay	YY+2,s
	jsr	__xmuls
	leax	-4,x
	jsr	__fpshl
	leax	4,x
	tfr	x,y
	leax	YY+2,s
	jmp	__xadd
; rounding to the format (offsets + 2): within 128 units of the midpoint
; of two neighbours, the midpoint c squared is compared with m, and the
; bits below the format made to round the right way
sq_round:
	ldx	SX+2,s
	ldab	MODE+2,s
	bne	sr_f
	ldd	10,x
	anda	#7
	subd	#$400
	bpl	sr_pos
	coma
	comb
	addd	#1
sr_pos:
	cpd	#128
	bhs	sr_out
	ldd	10,x
	anda	#$f8
	oraa	#$04
	clrb
	std	10,x
	bra	sr_check
sr_f:
	ldd	7,x
	cpd	#$8000
	bne	sr_f2
	ldd	9,x
	beq	sr_fc
	bra	sr_out
sr_f2:
	cpd	#$7fff
	bne	sr_out
	ldd	9,x
	cpd	#$ffff
	bne	sr_out
sr_fc:
	movw	#$8000,7,x
	movw	#0,9,x
	clr	11,x
sr_check:
; the square of c (M at X), 128 bits
	pshx
	leay	4,x
	tfr	y,d
	leax	SQ+4,s
	movb	#4,1,-s
	jsr	__xmul4n
	leas	1,s
	pulx
; c^2 against m * 2^126: its high half against m (2.62 * 2^64 / 2^62),
; then its low half against 0
	ldd	SQ+2,s
	cpd	MM+2,s
	bne	sr_cmp
	ldd	SQ+4,s
	cpd	MM+4,s
	bne	sr_cmp
	ldd	SQ+6,s
	cpd	MM+6,s
	bne	sr_cmp
	ldd	SQ+8,s
	cpd	MM+8,s
	bne	sr_cmp
	ldd	SQ+10,s
	bne	sr_above
	ldd	SQ+12,s
	bne	sr_above
	ldd	SQ+14,s
	bne	sr_above
	ldd	SQ+16,s
	bne	sr_above
sr_cmp:
	bls	sr_below
; the root is below c: the rounding bit cleared
sr_above:
	ldab	MODE+2,s
	bne	sr_af
	bclr	10,x,#$04
	bra	sr_below
sr_af:
	bclr	7,x,#$80
; a sticky bit below the rounding bit
sr_below:
	bset	11,x,#1
sr_out:
	rts
	end
