; double asin(double x), acos(double x) and their single forms (_fasin,
; _facos), within one unit in the last place; |x| > 1 or a NaN gives a
; NaN.
;
; With c = sqrt(1 - x^2) ((1 - |x|)(1 + |x|) in 64-bit fixed point, so
; that it keeps its precision near 1): asin x = +-atan(|x| / c),
; acos x = atan(c / |x|), pi less it for x < 0.
	xdef	_asin,_acos,__fasin,__facos
	xref	__mfd1,__mff1,__xmul,__fpnorm,__xshr,__xsqrt,__xatr,__xpi,__xfrac,__xone,__fpshr,__xumul
	switch	.text
_asin:
	ldx	#k_asin
	jmp	__mfd1
__fasin:
	ldy	#k_asin
	jmp	__mff1
_acos:
	ldx	#k_acos
	jmp	__mfd1
__facos:
	ldy	#k_acos
	jmp	__mff1
k_asin:
	clra
	bra	ks_go
k_acos:
	ldaa	#1
; frame: 0 which, 1 mode, 2 the sign of x, 4 c (unpacked), 16 a
; fixed-point word
WH:	equ	0
MODE:	equ	1
SGN:	equ	2
CC:	equ	4
WW:	equ	16
FR:	equ	24
ks_go:
	leas	-FR,s
	staa	WH,s
	stab	MODE,s
	movb	0,x,SGN,s
	ldaa	1,x
	cmpa	#3
	lbeq	ks_out
	cmpa	#2
	lbeq	ks_nan
	cmpa	#1
	lbeq	ks_zero
; |x| >= 1: 1 gives +-pi/2 (asin), 0 or pi (acos); more a NaN
	ldd	2,x
	bmi	ks_c
	lbne	ks_nan
	ldd	4,x
	cpd	#$8000
	lbne	ks_nan
	ldd	6,x
	lbne	ks_nan
	ldd	8,x
	lbne	ks_nan
	ldd	10,x
	lbne	ks_nan
	tst	WH,s
	lbeq	ks_pio2
	clr	0,x
	movb	#1,1,x
	tst	SGN,s
	lbpl	ks_out
	ldd	#k_pi_62
	jsr	__xpi
	lbra	ks_out
; c^2 = (1 - a)(1 + a), a = |x| in 0.64 (M >> (-E - 1)); a below 2^-64
; gives c = 1
ks_c:
	clr	0,x
	ldd	2,x
	cpd	#-65
	bgt	ks_sh
	pshx
	leax	CC+2,s
	jsr	__xone
	pulx
	bra	ks_ratio
ks_sh:
	leay	WW,s
	jsr	__xfrac
; 1 - a (the two's complement of a, 0.64) normalised in c, then times
; 1 + a (1.63, in WW): the product keeps its precision as a nears 1
	pshx
	leax	CC+2,s
	clr	0,x
	clr	1,x
	movw	#-1,2,x
	ldd	#0
	subd	6,y
	std	10,x
	ldd	#0
	sbcb	5,y
	sbca	4,y
	std	8,x
	ldd	#0
	sbcb	3,y
	sbca	2,y
	std	6,x
	ldd	#0
	sbcb	1,y
	sbca	0,y
	std	4,x
	jsr	__fpnorm
	exg	x,y
	leax	-4,x
	jsr	__fpshr
	leax	4,x
	exg	x,y
	bset	0,y,#$80
	ldd	#1
	jsr	__xumul
	ldab	#2
	jsr	__xsqrt
	pulx
; asin: atan(a / c); acos: atan(c / a)
ks_ratio:
	leay	CC,s
	ldab	MODE,s
	tst	WH,s
	bne	ks_acos
	jsr	__xatr
	ldaa	SGN,s
	staa	0,x
	bra	ks_out
ks_acos:
	exg	x,y
	jsr	__xatr
	exg	x,y
	ldab	#12
ks_cp:
	movb	1,y+,1,x+
	dbne	b,ks_cp
	leax	-12,x
	tst	SGN,s
	bpl	ks_out
	ldd	#k_pi_62
	jsr	__xpi
	bra	ks_out
ks_zero:
	tst	WH,s
	beq	ks_out
	clr	0,x
ks_pio2:
	movb	#1,1,x
	ldd	#k_pio2_62
	jsr	__xpi
	ldaa	SGN,s
	tst	WH,s
	beq	ks_s
	clra
ks_s:
	staa	0,x
	bra	ks_out
ks_nan:
	movb	#3,1,x
ks_out:
	leas	FR,s
	rts
; constants (in the .const section)
.const:	section	.data
k_pio2_62:	dc.w	$6487,$ed51,$10b4,$611a	; pi/2, 2.62
k_pi_62:	dc.w	$c90f,$daa2,$2168,$c235	; pi, 2.62 (unsigned)
	end
