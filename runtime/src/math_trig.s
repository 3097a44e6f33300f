; double sin(double x), cos(double x), tan(double x) and their single
; forms (_fsin, _fcos, _ftan), within one unit in the last place; an
; infinity or a NaN gives a NaN.
;
; x = n pi/2 + r with |r| <= pi/4: below 2^15 with pi/2 to 112 fraction
; bits (16.112 fixed point), above from the bits of 2/pi that matter at
; x's exponent (1216 of them in the table), 128 fraction bits kept. sin r = r S(r^2) and
; cos r = C(r^2) are polynomials in 64-bit fixed point; tan the quotient.
	xdef	_sin,_cos,_tan,__fsin,__fcos,__ftan
	xref	__mfd1,__mff1,__xmul,__xpoly,__fpnorm,__xshr,__xrcp,__xunfix,__xsub,__xmul4n,__xfrac,__xone,__xfsq,__xumul,__xuset,__xudiv,__xfix
	switch	.text
_sin:
	ldx	#k_sin
	jmp	__mfd1
__fsin:
	ldy	#k_sin
	jmp	__mff1
_cos:
	ldx	#k_cos
	jmp	__mfd1
__fcos:
	ldy	#k_cos
	jmp	__mff1
_tan:
	ldx	#k_tan
	jmp	__mfd1
__ftan:
	ldy	#k_tan
	jmp	__mff1
; frame: 0 n (quadrant), 1 mode, 2 which (0 sin, 1 cos, 2 tan), 3 r's
; sign, 4 X, 6 z, 14 S(z), 22 C(z), 30 the sine's mantissa, 38 work
; (32 bytes), 70 r's exponent
NQ:	equ	0
MODE:	equ	1
WH:	equ	2
RS:	equ	3
SX:	equ	4
ZZ:	equ	6
PSN:	equ	14
PCO:	equ	22
SM:	equ	30
WK:	equ	38
RE:	equ	70
FR:	equ	72
k_cos:
	ldaa	#1
	bra	kt_go
k_tan:
	ldaa	#2
	bra	kt_go
k_sin:
	clra
kt_go:
	psha
	ldaa	1,x
	beq	kt_fin
	cmpa	#1
	bne	kt_nan
; zero: sin and tan keep it, cos is 1
	pula
	cmpa	#1
	bne	kt_out
	jmp	__xone
kt_nan:
	pula
	movb	#3,1,x
kt_out:
	rts
kt_fin:
	pula
	leas	-FR,s
	staa	WH,s
	stab	MODE,s
	stx	SX,s
	clr	NQ,s
	ldd	2,x
	cpd	#-1
	blt	kt_eval
	bgt	kt_red
; |x| < 0.785 (pi/4 is 0.7853...) needs no reduction
	ldd	4,x
	cpd	#$c90f
	lblo	kt_eval
	ldd	2,x
kt_red:
	cpd	#15
	lblt	kt_cw
	jsr	kt_ph
; x reduced to r (at X, |r| <= pi/4) and n (NQ)
kt_eval:
	ldx	SX,s
	movb	0,x,RS,s
	ldd	2,x
	std	RE,s
	ldaa	1,x
	cmpa	#1
	lbeq	kt_zero
; z = r^2 (0.64)
	leay	ZZ,s
	jsr	__xfsq
; S(z) unless only the cosine is wanted in an even quadrant or only the
; sine in an odd one
	ldaa	WH,s
	cmpa	#2
	beq	kt_s
	ldab	NQ,s
	andb	#1
	eorb	WH,s
	bne	kt_c
kt_s:
	leax	PSN,s
	ldd	#p_sind
	tst	MODE,s
	beq	kt_ps
	ldd	#p_sinf
kt_ps:
	jsr	__xpoly
; the sine: M r times S (2.62) is 2^-61 units
	ldx	SX,s
	leay	SM,s
	movw	4,x,0,y
	movw	6,x,2,y
	movw	8,x,4,y
	movw	10,x,6,y
	tfr	y,x
	leay	PSN,s
	jsr	__xmul
kt_c:
	ldaa	WH,s
	cmpa	#2
	beq	kt_cc
	ldab	NQ,s
	andb	#1
	eorb	WH,s
	beq	kt_pick
kt_cc:
	leax	PCO,s
	leay	ZZ,s
	ldd	#p_cosd
	tst	MODE,s
	beq	kt_pc
	ldd	#p_cosf
kt_pc:
	jsr	__xpoly
; result by quadrant: sin: n even sin r, odd cos r, negated for n & 2;
; cos: n even cos r, odd -sin r, negated for n & 2; tan: even sin/cos,
; odd -cos/sin
kt_pick:
	ldab	NQ,s
	ldaa	WH,s
	cmpa	#2
	beq	kt_tan
	tsta
	beq	kt_ps2
	incb
kt_ps2:
	andb	#3
	stab	NQ,s
	bitb	#1
	bne	kt_cosv
	bsr	kt_sinu
	bra	kt_sign
kt_cosv:
	bsr	kt_cosu
	clr	RS,s
kt_sign:
	ldx	SX,s
	ldaa	RS,s
	brclr	NQ,s,#2,kt_s1
	eora	#$80
kt_s1:
	staa	0,x
	bra	kt_done
kt_tan:
	bitb	#1
	bne	kt_tan1
; sin/cos: the cosine into WK, the sine the numerator
	bsr	kt_cosu
	bsr	kt_wk
	bsr	kt_sinu
	bra	kt_div
kt_tan1:
	bsr	kt_sinu
	bsr	kt_wk
	bsr	kt_cosu
	ldaa	RS,s
	eora	#$80
	staa	RS,s
kt_div:
	leay	WK,s
	jsr	__xudiv
	ldaa	RS,s
	staa	0,x
	bra	kt_done
kt_zero:
kt_done:
	leas	FR,s
	rts
; the unpacked value at X copied to WK (offsets + 2)
kt_wk:
	leay	WK+2,s
	ldab	#12
kt_cp:
	movb	1,x+,1,y+
	dbne	b,kt_cp
	leax	-12,x
	rts
; the unpacked value at X (offsets + 2) made r S(z) or C(z)
kt_sinu:
	ldx	SX+2,s
	leay	SM+2,s
	movw	0,y,4,x
	movw	2,y,6,x
	movw	4,y,8,x
	movw	6,y,10,x
	ldd	RE+2,s
	addd	#2
	std	2,x
	clr	1,x
	ldaa	RS+2,s
	staa	0,x
	jmp	__fpnorm
kt_cosu:
	ldx	SX+2,s
	leay	PCO+2,s
	ldd	#1
	jmp	__xuset
; |x| < 2^15: 16.112 fixed point in WK (16.80 and two words more); n =
; round(|x| 2/pi) from its top 64 bits times 2/pi (0.64)
kt_cw:
	ldaa	0,x
	psha
	clr	0,x
	leay	WK+1,s
	jsr	__xfix
	pula
	staa	0,x
	movw	#0,12,y
	movw	#0,14,y
kc_n:
	leax	ZZ,s
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	ldy	#k_2opi_64
	jsr	__xmul
	ldd	0,x
	tst	2,x
	bpl	kc_nr
	addd	#1
kc_nr:
	std	ZZ,s
; R = |x| - n pi/2, 8 words: the products n times each word of pi/2 go to
; the word above (high) and the word itself (low)
	leax	WK+16,s
	ldab	#16
kc_clr:
	clr	1,x+
	dbne	b,kc_clr
	ldab	#14
	stab	PSN,s
kc_np:
	ldab	PSN,s
	ldy	#k_pio2_112
	ldy	b,y
	ldd	ZZ,s
	emul
	leax	WK+16,s
	pshd
	ldab	PSN+2,s
	abx
	puld
	addd	0,x
	std	0,x
	tfr	y,d
	adcb	-1,x
	adca	-2,x
	std	-2,x
	bcc	kc_np1
	ldd	-4,x
	addd	#1
	std	-4,x
kc_np1:
	ldab	PSN,s
	subb	#2
	stab	PSN,s
	bne	kc_np
; the last word of pi/2 is 1: n itself in word 0
	ldd	WK+16,s
	addd	ZZ,s
	std	WK+16,s
	leax	WK,s
	leay	WK+16,s
	ldab	#8
	clc
	leax	16,x
	leay	16,y
kc_sub:
	ldaa	1,-x
	sbca	1,-y
	staa	0,x
	ldaa	1,-x
	sbca	1,-y
	staa	0,x
	dbne	b,kc_sub
	ldaa	ZZ+1,s
	ldx	SX,s
	tst	0,x
	bpl	kc_q
	nega
kc_q:
	anda	#3
	staa	NQ,s
	ldaa	0,x
	psha
	leay	WK+1,s
	ldab	#8
	jsr	__xunfix
	pula
	eora	0,x
	staa	0,x
	lbra	kt_eval
; |x| >= 2^15: |x| 2/pi mod 4 from the 15 words of 2/pi at k0 =
; max(0, (E - 66) / 16): P = M times them (19 words) has t = 16 k0 + 303
; - E fraction bits; bits t + 1 and t are n, the next ones the fraction f
; (128 of them; less 1 and n + 1 when f >= 1/2); r = f pi/2.
; frame: 0 P (38 bytes), 38 bits of P from t + 1 on (19 bytes), 59 bit
; shift, 60 the window's address, 62 t; the kernel's frame from 66
PP:	equ	0
TB:	equ	38
PB:	equ	59
PW:	equ	60
PT:	equ	62
PHF:	equ	64
KF:	equ	PHF+2
kt_ph:
	leas	-PHF,s
	ldx	SX+KF,s
	ldd	2,x
	subd	#66
	bpl	kp_k0
	ldd	#0
kp_k0:
	lsrd
	lsrd
	lsrd
	lsrd
	pshd
	lsld
	addd	#t_2opi
	std	PW+2,s
	puld
	lsld
	lsld
	lsld
	lsld
	addd	#303
	subd	2,x
	std	PT,s
; P = M times the window
	leax	PP,s
	ldy	SX+KF,s
	leay	4,y
	ldd	PW,s
	movb	#15,1,-s
	jsr	__xmul4n
	leas	1,s
; TB = the 19 bytes of P ending 8a bytes above its end, a = (t - 136) / 8,
; shifted right by (t - 136) & 7: byte 1 then holds bits t + 7 .. t
	ldd	PT,s
	subd	#136
	pshb
	lsrd
	lsrd
	lsrd
	pula
	anda	#7
	staa	PB,s
	negb
	addb	#19
	leay	PP,s
	leay	b,y
	leax	TB,s
	ldab	#19
kp_cp:
	movb	1,y+,1,x+
	dbne	b,kp_cp
	ldab	PB,s
	beq	kp_n
kp_sh:
	leax	TB,s
	ldaa	#19
	clc
kp_sb:
	ror	1,x+
	dbne	a,kp_sb
	dbne	b,kp_sh
; n, and R = f in 16.128 (9 words from TB: its first word 0, or -1 when
; f >= 1/2)
kp_n:
	ldab	TB+1,s
	andb	#3
	clr	TB,s
	clr	TB+1,s
	tst	TB+2,s
	bpl	kp_r
	incb
	ldaa	#$ff
	staa	TB,s
	staa	TB+1,s
kp_r:
	ldx	SX+KF,s
	tst	0,x
	bpl	kp_q
	negb
kp_q:
	andb	#3
	stab	NQ+KF,s
	ldaa	0,x
	psha
	leay	TB+1,s
	ldab	#9
	jsr	__xunfix
	pula
	eora	0,x
	staa	0,x
; r = f pi/2
	ldy	#k_pio2_63
	ldd	#1
	jsr	__xumul
	leas	PHF,s
	rts
; tables (constants: in the .const section)
.const:	section	.data
; sin(r)/r in z = r*r, |r| <= pi/4 (degree 7, error 1.2e-18)
p_sind:	dc.b	8,0
	dc.w	$ffff,$ffff,$ffca,$9d21
	dc.w	$0000,$0000,$2c24,$2fb2
	dc.w	$ffff,$ffe5,$19ba,$bef1
	dc.w	$0000,$0b8e,$f1d2,$a2fc
	dc.w	$fffc,$bfcb,$fcbf,$ccda
	dc.w	$0088,$8888,$8888,$8880
	dc.w	$f555,$5555,$5555,$5555
	dc.w	$4000,$0000,$0000,$0000
; cos(r) in z = r*r, |r| <= pi/4 (degree 7, error 1.5e-18)
p_cosd:	dc.b	8,0
	dc.w	$ffff,$ffff,$fce0,$0e2f
	dc.w	$0000,$0002,$3dd4,$fb2a
	dc.w	$ffff,$fed8,$1b07,$1d57
	dc.w	$0000,$6806,$8067,$77bb
	dc.w	$ffe9,$3e93,$e93e,$a29a
	dc.w	$02aa,$aaaa,$aaaa,$aa1a
	dc.w	$e000,$0000,$0000,$0001
	dc.w	$4000,$0000,$0000,$0000
; sin(r)/r in z = r*r, |r| <= pi/4 (degree 4, error 1.9e-11)
p_sinf:	dc.b	5,0
	dc.w	$0000,$0b6d,$e7da,$6f72
	dc.w	$fffc,$bfd8,$b754,$85be
	dc.w	$0088,$8886,$f663,$9fe7
	dc.w	$f555,$5555,$5d17,$92d8
	dc.w	$4000,$0000,$0000,$0000
; cos(r) in z = r*r, |r| <= pi/4 (degree 4, error 2.7e-10)
p_cosf:	dc.b	5,0
	dc.w	$0000,$669b,$6eaa,$2e3c
	dc.w	$ffe9,$3f1f,$bf3a,$b826
	dc.w	$02aa,$aa99,$6958,$c31a
	dc.w	$e000,$0000,$5539,$3388
	dc.w	$4000,$0000,$0000,$0000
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
k_pio2_112:	dc.w	$0001,$921f,$b544,$42d1,$8469,$898c,$c517,$01b8	; pi/2, 112 fraction bits
k_2opi_64:	dc.w	$a2f9,$836e,$4e44,$152a	; 2/pi, 0.64
k_pio2_63:	dc.w	$c90f,$daa2,$2168,$c235	; pi/2, 1.63
t_2opi:	; 2/pi, 1216 fraction bits
	dc.w	$a2f9,$836e,$4e44,$1529,$fc27,$57d1,$f534,$ddc0
	dc.w	$db62,$9599,$3c43,$9041,$fe51,$63ab,$debb,$c561
	dc.w	$b724,$6e3a,$424d,$d2e0,$0649,$2eea,$09d1,$921c
	dc.w	$fe1d,$eb1c,$b129,$a73e,$e882,$35f5,$2ebb,$4484
	dc.w	$e99c,$7026,$b45f,$7e41,$3991,$d639,$8353,$39f4
	dc.w	$9c84,$5f8b,$bdf9,$283b,$1ff8,$97ff,$de05,$980f
	dc.w	$ef2f,$118b,$5a0a,$6d1f,$6d36,$7ecf,$27cb,$09b7
	dc.w	$4f46,$3f66,$9e5f,$ea2d,$7527,$bac7,$ebe5,$f17b
	dc.w	$3d07,$39f7,$8a52,$92ea,$6bfb,$5fb1,$1f8d,$5d08
	dc.w	$5603,$3046,$fc7b,$6bab
	end
