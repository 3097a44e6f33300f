; double atan(double x), atan2(double y, double x) and their single forms
; (_fatan, _fatan2), within one unit in the last place; the special cases
; of atan2 as C99 Annex F has them.
; __xatr   atan(a / b) of the positive finite unpacked values at X (a,
;          the result) and Y (b), B = mode: in [0, pi/2]
; __xpi    the unpacked value at X (positive, at most 2, or zero) made
;          c less itself, c the 2.62 fixed-point constant at D
;
; u = a/b or b/a, whichever is at most 1 (pi/2 - atan u for the second);
; atan u = atan(j/32) + atan t, t = (u - j/32) / (1 + u j/32) for the
; j nearest to 32 u, so |t| <= 1/64; atan t = t P(t^2) a polynomial, in
; 2.62 fixed point (u P(u^2) itself for j = 0, which keeps the relative
; precision of small results).
	xdef	_atan,_atan2,__fatan,__fatan2,__xatr,__xpi
	xref	__mfd1,__mff1,__mfd2,__mff2,__xmul,__xmuls,__xpoly,__fpnorm,__xshr,__xrcp,__xsub,__xadd,__xneg,__xfsq,__xone,__fpshl,__xumul,__xuset,__xudiv
	switch	.text
_atan:
	ldx	#k_atan
	jmp	__mfd1
__fatan:
	ldy	#k_atan
	jmp	__mff1
_atan2:
	ldx	#k_atan2
	jmp	__mfd2
__fatan2:
	ldy	#k_atan2
	jmp	__mff2
; atan x = +-atan(|x| / 1)
k_atan:
	ldaa	1,x
	cmpa	#1
	beq	ka_out
	cmpa	#3
	beq	ka_out
	cmpa	#2
	beq	ka_pio2
	ldaa	0,x
	psha
	clr	0,x
	leas	-12,s
	tfr	s,y
	exg	x,y
	jsr	__xone
	exg	x,y
	jsr	__xatr
	leas	12,s
	pula
	oraa	0,x
	staa	0,x
ka_out:
	rts
; the value at X made +-c (c at D), keeping its sign
ka_pio2:
	ldd	#k_pio2_62
ka_set:
	pshd
	ldaa	0,x
	psha
	clr	0,x
	movb	#1,1,x
	ldd	1,s
	jsr	__xpi
	pula
	staa	0,x
	leas	2,s
	rts
; X = y, Y = x
k_atan2:
	ldaa	1,x
	cmpa	#3
	beq	k2_nan
	ldaa	1,y
	cmpa	#3
	bne	k2_1
k2_nan:
	movb	#3,1,x
	rts
k2_1:
	ldaa	1,x
	cmpa	#1
	bne	k2_2
; y = +-0: itself for x > 0 or +0, +-pi for x < 0 or -0
	tst	0,y
	bpl	ka_out
k2_pi:
	ldd	#k_pi_62
	bra	ka_set
k2_2:
	ldaa	1,y
	cmpa	#1
	beq	ka_pio2
	ldaa	1,x
	cmpa	#2
	bne	k2_3
; y infinite: +-pi/4 (x = +inf), +-3pi/4 (x = -inf), +-pi/2
	ldaa	1,y
	cmpa	#2
	bne	ka_pio2
	tst	0,y
	bmi	k2_3p4
	ldd	#k_pio4_62
	bra	ka_set
k2_3p4:
	ldd	#k_3pio4_62
	bra	ka_set
k2_3:
	ldaa	1,y
	cmpa	#2
	bne	k2_fin
; x infinite, y finite: +-0 (x = +inf) or +-pi
	tst	0,y
	bmi	k2_pi
	movb	#1,1,x
	rts
; both finite and not zero: atan(|y| / |x|), pi less it for x < 0
k2_fin:
	ldaa	0,y
	psha
	ldaa	0,x
	psha
	clr	0,x
	clr	0,y
	jsr	__xatr
	pula
	staa	0,x
	pula
	tsta
	bpl	ka_out
	ldaa	0,x
	psha
	clr	0,x
	ldd	#k_pi_62
	jsr	__xpi
	pula
	staa	0,x
	rts
; frame: 0 u or a (2.62), 8 t, 16 z, 24 P, 32 b and the denominator,
; 40 c, 48 mode, 49 inverted, 50 j, 51 halved, 52 E(b) - E(a), 54 X, 56 Y,
; 58 the smaller argument, 60 the larger
UU:	equ	0
TT:	equ	8
ZZ:	equ	16
PP:	equ	24
DD:	equ	32
CC:	equ	40
MODE:	equ	48
INV:	equ	49
JJ:	equ	50
HF:	equ	51
DSH:	equ	52
SX:	equ	54
SY:	equ	56
PA:	equ	58
PB:	equ	60
FR:	equ	62
__xatr:
	leas	-FR,s
	stx	SX,s
	sty	SY,s
	stab	MODE,s
	clr	INV,s
; a > b: the roles exchanged
	ldd	2,x
	cpd	2,y
	bne	xa_cmp
	ldd	4,x
	cpd	4,y
	bne	xa_cmpu
	ldd	6,x
	cpd	6,y
	bne	xa_cmpu
	ldd	8,x
	cpd	8,y
	bne	xa_cmpu
	ldd	10,x
	cpd	10,y
xa_cmpu:
	bls	xa_est
	bra	xa_swap
xa_cmp:
	ble	xa_est
xa_swap:
	com	INV,s
	exg	x,y
; j = round(32 a/b) from the top bits: (M(a) >> (1 + d)) / (M(b) >> 48)
; is about 2^15 a/b, d = E(b) - E(a); from d = 7 on, j is 0
xa_est:
	stx	PA,s
	sty	PB,s
	ldd	2,y
	subd	2,x
	cpd	#7
	lbhs	xa_div
	stab	DSH,s
	movw	4,x,TT,s
	movw	6,x,TT+2,s
	incb
xa_e1:
	lsr	TT,s
	ror	TT+1,s
	ror	TT+2,s
	ror	TT+3,s
	dbne	b,xa_e1
	ldx	4,y
	ldy	TT,s
	ldd	TT+2,s
	ediv
	tfr	y,d
	addd	#512
	lsrd
	lsrd
	lsrd
	lsrd
	lsrd
	lsrd
	lsrd
	lsrd
	lsrd
	lsrd
	stab	JJ,s
	lbne	xa_tab
; j = 0: u = a/b: M(a) times 2^127 / M(b), E the difference
xa_div:
	ldy	PA,s
	leax	UU,s
	bsr	xa_cpu
	ldy	PB,s
	jsr	__xudiv
	tfr	x,y
	ldx	SX,s
	bsr	xa_cpu
; atan u = u P(u^2)
	leay	ZZ,s
	jsr	__xfsq
	bsr	xa_poly
	ldx	SX,s
	leay	PP,s
	ldd	#2
	jsr	__xumul
	tst	INV,s
	beq	xa_out
	ldd	#k_pio2_62
	jsr	__xpi
xa_out:
	ldx	SX,s
	ldy	SY,s
	leas	FR,s
	rts
; the unpacked value at Y copied to X
xa_cpu:
	ldab	#12
xa_cpb:
	movb	1,y+,1,x+
	dbne	b,xa_cpb
	leax	-12,x
	leay	-12,y
	rts
; P = the polynomial at z (Y; offsets + 2)
xa_poly:
	leax	PP+2,s
	ldd	#p_atand
	tst	MODE+2,s
	beq	xa_p
	ldd	#p_atanf
xa_p:
	jmp	__xpoly
; (0,x) shifted left by two, by one
xa_shl2:
	bsr	xa_shl1
xa_shl1:
	leax	-4,x
	jsr	__fpshl
	leax	4,x
	rts
; (0,x) times c = j/32 (0.64: j << 59; j = 32: itself; offsets + 2)
xa_c:
	ldab	JJ+2,s
	cmpb	#32
	beq	xc_out
	lslb
	lslb
	lslb
	tba
	clrb
	leay	CC+2,s
	std	0,y
	movw	#0,2,y
	movw	#0,4,y
	movw	#0,6,y
	jmp	__xmul
xc_out:
	rts
; (0,x) = (0,y), 8 bytes
xa_cp:
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	rts
; j >= 1, c = j/32: t = (a - c b) / (b + c a) = (u - c) / (1 + u c), a and
; b in 2.62 with b's exponent (B = M(b) >> 1, A = M(a) >> (1 + d))
xa_tab:
	ldy	PB,s
	leay	4,y
	leax	DD,s
	bsr	xa_cp
	ldab	#1
	jsr	__xshr
	ldy	PA,s
	leay	4,y
	leax	UU,s
	bsr	xa_cp
	ldab	DSH,s
	incb
	jsr	__xshr
; c B (TT), c A (PP)
	leax	TT,s
	leay	DD,s
	bsr	xa_cp
	bsr	xa_c
	leax	PP,s
	leay	UU,s
	bsr	xa_cp
	bsr	xa_c
; the numerator A - c B (ZZ, signed), the denominator B + c A (DD)
	leax	ZZ,s
	leay	UU,s
	bsr	xa_cp
	leay	TT,s
	jsr	__xsub
	leax	DD,s
	leay	PP,s
	jsr	__xadd
; the denominator in 1.63: doubled below 2, else kept and the quotient halved
	clr	HF,s
	tst	0,x
	bmi	xa_h
	bsr	xa_shl1
	bra	xa_r
xa_h:
	inc	HF,s
xa_r:
	jsr	__xrcp
; t = the numerator times its reciprocal (2.62)
	leax	TT,s
	leay	ZZ,s
	bsr	xa_cp
	leay	DD,s
	jsr	__xmuls
	tst	HF,s
	beq	xa_t
	asr	0,x
	ror	1,x
	ror	2,x
	ror	3,x
	ror	4,x
	ror	5,x
	ror	6,x
	ror	7,x
xa_t:
; z = t^2: |t| in 0.64 squared
	leay	PP,s
	movw	0,x,0,y
	movw	2,x,2,y
	movw	4,x,4,y
	movw	6,x,6,y
	tst	0,y
	bpl	xa_tabs
	exg	x,y
	jsr	__xneg
	exg	x,y
xa_tabs:
	tfr	y,x
	bsr	xa_shl2
	leay	ZZ,s
	movw	0,x,0,y
	movw	2,x,2,y
	movw	4,x,4,y
	movw	6,x,6,y
	exg	x,y
	jsr	__xmul
	tfr	x,y
	bsr	xa_poly
; t P in 2.62: 4t (|t| <= 1/64, so it fits 2.62) times P, whose high
; word is then t P to the product's last bit; plus atan(j/32) (0.64 to
; 2.62)
	leax	TT,s
	bsr	xa_shl2
	leay	PP,s
	jsr	__xmuls
	ldab	JJ,s
	clra
	lsld
	lsld
	lsld
	ldy	#t_atan
	leay	d,y
	leax	ZZ,s
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	ldab	#2
	jsr	__xshr
	leay	TT,s
	jsr	__xadd
; theta (or pi/2 less it) as the unpacked result
	tst	INV,s
	beq	xa_set
	leay	TT,s
	ldx	#k_pio2_62
	movw	0,x,0,y
	movw	2,x,2,y
	movw	4,x,4,y
	movw	6,x,6,y
	tfr	y,x
	leay	ZZ,s
	jsr	__xsub
xa_set:
	tfr	x,y
	ldx	SX,s
	ldd	#1
	jsr	__xuset
	lbra	xa_out
; frame: 0 the value in 2.62, 8 c
__xpi:
	pshy
	leas	-16,s
	tfr	d,y
	movw	0,y,8,s
	movw	2,y,10,s
	movw	4,y,12,s
	movw	6,y,14,s
	tfr	s,y
	movw	#0,0,y
	movw	#0,2,y
	movw	#0,4,y
	movw	#0,6,y
	tst	1,x
	bne	xp_c
	movw	4,x,0,y
	movw	6,x,2,y
	movw	8,x,4,y
	movw	10,x,6,y
	ldd	#1
	subd	2,x
	cpd	#64
	bhs	xp_z
	exg	x,y
	jsr	__xshr
	exg	x,y
	bra	xp_c
xp_z:
	movw	#0,0,y
	movw	#0,2,y
	movw	#0,4,y
	movw	#0,6,y
xp_c:
	pshx
	leax	10,s
	leay	2,s
	jsr	__xsub
	tfr	x,y
	pulx
	ldd	#1
	jsr	__xuset
	leas	16,s
	puly
	rts
; tables (constants: in the .const section)
.const:	section	.data
; atan(t)/t in z = t*t, |t| <= 1/64 (degree 3, error 1.4e-17)
p_atand:	dc.b	4,0
	dc.w	$f6dc,$1bc1,$1fdf,$1e8f
	dc.w	$0ccc,$ccc8,$a3be,$6df6
	dc.w	$eaaa,$aaaa,$aaae,$704e
	dc.w	$4000,$0000,$0000,$0000
; atan(t)/t in z = t*t, |t| <= 1/64 (degree 2, error 2.8e-13)
p_atanf:	dc.b	3,0
	dc.w	$0ccc,$379d,$2591,$c288
	dc.w	$eaaa,$aaab,$daff,$c0ca
	dc.w	$4000,$0000,$0000,$0000
; atan(j/32), j = 0..32, 0.64
t_atan:
	dc.w	$0000,$0000,$0000,$0000
	dc.w	$07ff,$556e,$ea5d,$892a
	dc.w	$0ffa,$addb,$967e,$f4e3
	dc.w	$17ee,$1826,$02f1,$0e8c
	dc.w	$1fd5,$ba9a,$ac2f,$6dc6
	dc.w	$27ad,$ddd1,$8cc4,$d8b1
	dc.w	$2f72,$f697,$9cb6,$044d
	dc.w	$3721,$aea5,$24c1,$4409
	dc.w	$3eb6,$ebf2,$5901,$bac5
	dc.w	$462f,$d68c,$2fc5,$e098
	dc.w	$4d89,$dcdc,$1faf,$2f35
	dc.w	$54c2,$b665,$4735,$276d
	dc.w	$5bd8,$6507,$937b,$c23a
	dc.w	$62c9,$34e5,$286c,$95b7
	dc.w	$6993,$bb0f,$308f,$f2db
	dc.w	$7036,$d325,$3b27,$be34
	dc.w	$76b1,$9c15,$86ed,$3da3
	dc.w	$7d03,$742d,$5050,$5f2e
	dc.w	$832b,$f4a6,$d986,$7e2a
	dc.w	$892a,$ecdf,$de95,$47b5
	dc.w	$8f00,$5d5e,$f7f5,$9f9b
	dc.w	$94ac,$72c9,$8471,$86f6
	dc.w	$9a2f,$80e6,$71bd,$da20
	dc.w	$9f89,$fdc4,$f4b7,$a1ed
	dc.w	$a4bc,$7d19,$34f7,$0924
	dc.w	$a9c7,$abdc,$4830,$f5c9
	dc.w	$aeac,$4c38,$b4d8,$c080
	dc.w	$b36b,$31c9,$1f04,$3691
	dc.w	$b805,$3e2b,$c231,$9e74
	dc.w	$bc7b,$5dea,$e98a,$f281
	dc.w	$c0ce,$85b8,$ac52,$6641
	dc.w	$c4ff,$affa,$bf8f,$bd55
	dc.w	$c90f,$daa2,$2168,$c235
k_pio2_62:	dc.w	$6487,$ed51,$10b4,$611a	; pi/2, 2.62
k_pi_62:	dc.w	$c90f,$daa2,$2168,$c235	; pi, 2.62 (unsigned)
k_pio4_62:	dc.w	$3243,$f6a8,$885a,$308d	; pi/4, 2.62
k_3pio4_62:	dc.w	$96cb,$e3f9,$990e,$91a8	; 3pi/4, 2.62
	end
