; double sinh(double x), cosh(double x), tanh(double x) and their single
; forms (_fsinh, _fcosh, _ftanh), within one unit in the last place; an
; overflow gives an infinity.
;
; |x| < 1/2: sinh x = x S(x^2), cosh x = C(x^2) polynomials (tanh their
; quotient below 1/16); otherwise from e = e^|x|: sinh = (e - 1/e)/2,
; cosh = (e + 1/e)/2, tanh = 1 - 2/(e^2|x| + 1) (1 from |x| >= 32).
	xdef	_sinh,_cosh,_tanh,__fsinh,__fcosh,__ftanh
	xref	__mfd1,__mff1,__xmul,__xpoly,__fpnorm,__xshr,__xrcp,__xfix,__xexpf,__xfadd,__xneg,__xfsq,__xone,__fpshl,__xumul,__xuset,__xudiv
	switch	.text
_sinh:
	ldx	#k_sinh
	jmp	__mfd1
__fsinh:
	ldy	#k_sinh
	jmp	__mff1
_cosh:
	ldx	#k_cosh
	jmp	__mfd1
__fcosh:
	ldy	#k_cosh
	jmp	__mff1
_tanh:
	ldx	#k_tanh
	jmp	__mfd1
__ftanh:
	ldy	#k_tanh
	jmp	__mff1
; frame: 0 which (0 sinh, 1 cosh, 2 tanh), 1 mode, 2 sign, 4 X, 6 e or
; 1 (unpacked), 18 1/e (unpacked), 30 |x| fixed (6 words), 42 z, 50 S(z),
; 58 C(z)
WH:	equ	0
MODE:	equ	1
SGN:	equ	2
SX:	equ	4
UE:	equ	6
UR:	equ	18
FX:	equ	30
ZZ:	equ	42
SHP:	equ	50
CHP:	equ	58
FR:	equ	66
k_cosh:
	ldaa	#1
	bra	kh_go
k_tanh:
	ldaa	#2
	bra	kh_go
k_sinh:
	clra
kh_go:
	leas	-FR,s
	staa	WH,s
	stab	MODE,s
	stx	SX,s
	movb	0,x,SGN,s
	clr	0,x
	ldaa	1,x
	cmpa	#3
	lbeq	kh_out
	cmpa	#1
	bne	kh_2
; zero: cosh 1, the others keep it
	ldaa	WH,s
	cmpa	#1
	lbne	kh_sign
	lbra	kh_one
kh_2:
	cmpa	#2
	bne	kh_fin
; infinite: tanh +-1, cosh +inf, sinh +-inf
	ldaa	WH,s
	cmpa	#2
	lbeq	kh_one
	lbra	kh_sign
kh_fin:
	ldaa	WH,s
	cmpa	#2
	bne	kh_fin2
; tanh: 1 - 2/(e^(2|x|) + 1) from |x| >= 1/16 on (its cancellation costs
; at most 4 bits of the 64)
	ldd	2,x
	cpd	#-5
	lblt	kh_poly
	bra	kh_tanh
kh_fin2:
	ldd	2,x
	cpd	#-1
	lblt	kh_poly
	ldd	2,x
	cpd	#10
	blt	kh_exp
	movb	#2,1,x
	lbra	kh_sign
; e = e^|x| (an infinity from 746 on), r = 1/e
kh_exp:
	leay	FX,s
	jsr	__xfix
	leax	UE,s
	bsr	kh_e
	ldaa	1,x
	cmpa	#2
	lbeq	kh_res
	leay	UR,s
	exg	x,y
	jsr	__xone
	jsr	__xudiv
	exg	x,y
; (e -+ 1/e) / 2
	ldaa	WH,s
	bne	kh_sum
	movb	#$80,0,y
kh_sum:
	jsr	__xfadd
	ldd	2,x
	subd	#1
	std	2,x
kh_res:
	ldy	SX,s
	ldab	#12
kh_cp:
	movb	1,x+,1,y+
	dbne	b,kh_cp
	lbra	kh_sign
; e^F (F = FX) into the unpacked value at X (offsets + 2)
kh_e:
	leay	FX+2,s
	ldab	MODE+2,s
	jmp	__xexpf
; tanh, |x| >= 1/2: 1 - 2/(e^(2|x|) + 1), or 1 from 32 on
kh_tanh:
	ldd	2,x
	cpd	#5
	lbge	kh_one
; 2|x| in 16.80 (its exponent raised for the conversion)
	addd	#1
	std	2,x
	leay	FX,s
	jsr	__xfix
	leax	UE,s
	bsr	kh_e
	leay	UR,s
	exg	x,y
	jsr	__xone
	exg	x,y
	jsr	__xfadd
; q = 2 / d in 0.64: 2^127/M >> (E - 1) (below 2^-64: the result is 1)
	leax	4,x
	jsr	__xrcp
	leax	-4,x
	ldd	2,x
	subd	#1
	cpd	#64
	lbhs	kh_one
	exg	x,y
	leax	4,y
	jsr	__xshr
; 1 - q: its two's complement, E = -1
	jsr	__xneg
	leax	-4,x
	movw	#-1,2,x
	clr	0,x
	clr	1,x
	jsr	__fpnorm
	bra	kh_res
; |x| < 1/2: z = |x|^2 in 0.64
kh_poly:
	leay	ZZ,s
	jsr	__xfsq
	leax	SHP,s
	ldaa	WH,s
	cmpa	#1
	beq	kh_c
; S(z)
	ldd	#p_sinhd
	tst	MODE,s
	beq	kh_ps
	ldd	#p_sinhf
kh_ps:
	jsr	__xpoly
	ldaa	WH,s
	beq	kh_smul
kh_c:
	leax	CHP,s
	ldd	#p_coshd
	tst	MODE,s
	beq	kh_pc
	ldd	#p_coshf
kh_pc:
	jsr	__xpoly
	ldaa	WH,s
	cmpa	#1
	beq	kh_cres
; tanh: S / C = S times 2^127 / (2 C)
	leax	-4,x
	jsr	__fpshl
	leax	4,x
	jsr	__xrcp
	tfr	x,y
	leax	SHP,s
	jsr	__xmul
; x times the factor (2.62): 2^-61 units
kh_smul:
	ldx	SX,s
	leay	SHP,s
	ldd	#2
	jsr	__xumul
	bra	kh_sign
kh_cres:
	tfr	x,y
	ldx	SX,s
	ldd	#1
	jsr	__xuset
	bra	kh_out
kh_one:
	ldx	SX,s
	jsr	__xone
; the sign of x, but cosh is even
kh_sign:
	ldx	SX,s
	ldaa	WH,s
	cmpa	#1
	beq	kh_out
	ldaa	SGN,s
	staa	0,x
kh_out:
	ldx	SX,s
	leas	FR,s
	rts
; tables (constants: in the .const section)
.const:	section	.data
; sinh(x)/x in z = x*x, |x| <= 1/2 (degree 6, error 6.7e-19)
p_sinhd:	dc.b	7,0
	dc.w	$0000,$0000,$2c4d,$0447
	dc.w	$0000,$001a,$e63a,$01a2
	dc.w	$0000,$0b8e,$f1d4,$262b
	dc.w	$0003,$4034,$0340,$1dcb
	dc.w	$0088,$8888,$8888,$8903
	dc.w	$0aaa,$aaaa,$aaaa,$aaaa
	dc.w	$4000,$0000,$0000,$0000
; cosh(x) in z = x*x, |x| <= 1/2 (degree 6, error 7.2e-19)
p_coshd:	dc.b	7,0
	dc.w	$0000,$0002,$403a,$4b96
	dc.w	$0000,$0127,$e450,$6b54
	dc.w	$0000,$6806,$807e,$3a1c
	dc.w	$0016,$c16c,$16c0,$1eae
	dc.w	$02aa,$aaaa,$aaaa,$b1d2
	dc.w	$1fff,$ffff,$ffff,$fffa
	dc.w	$4000,$0000,$0000,$0000
; sinh(x)/x in z = x*x, |x| <= 1/2 (degree 3, error 3.3e-10)
p_sinhf:	dc.b	4,0
	dc.w	$0003,$448d,$92ec,$56bc
	dc.w	$0088,$881f,$f4e6,$dd0e
	dc.w	$0aaa,$aaac,$1ee9,$e8f8
	dc.w	$4000,$0000,$0000,$0000
; cosh(x) in z = x*x, |x| <= 1/2 (degree 4, error 1.9e-12)
p_coshf:	dc.b	5,0
	dc.w	$0000,$689a,$fbc2,$f942
	dc.w	$0016,$c154,$d8c0,$c107
	dc.w	$02aa,$aaab,$d48f,$3b7b
	dc.w	$1fff,$ffff,$fdab,$9550
	dc.w	$4000,$0000,$0000,$0000
	end
