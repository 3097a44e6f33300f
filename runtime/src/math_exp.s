; double exp(double x) and its single form _fexp, within one unit in the
; last place; an overflow gives an infinity, an underflow a subnormal or 0.
; __xexpf  e to the signed 16.80 fixed-point number (6 words) at Y as an
;          unpacked value at X (B = 0 double, 1 float precision); values
;          beyond +-746 give an infinity or 0
;
; x = (32 k + j) ln2/32 + r with |r| <= ln2/64: e^x = 2^k 2^(j/32) e^r,
; 2^(j/32) from a table and e^r a polynomial, in 64-bit fixed point.
	xdef	_exp,__fexp,__xexpf
	xref	__mfd1,__mff1,__xmul,__xpoly,__fpnorm,__xfix,__xnegw,__xmul1n,__xone
	switch	.text
_exp:
	ldx	#k_exp
	jmp	__mfd1
__fexp:
	ldy	#k_exp
	jmp	__mff1
; frame: 0 x in 16.80
k_exp:
	ldaa	1,x
	beq	ke_fin
	cmpa	#1
	beq	ke_one
	cmpa	#3
	beq	ke_out
	tst	0,x
	bpl	ke_out
	movb	#1,1,x
	clr	0,x
ke_out:
	rts
ke_one:
	jmp	__xone
ke_fin:
	ldy	2,x
	cpy	#10
	blt	ke_go
; |x| >= 1024
	tst	0,x
	bmi	ke_zero
	movb	#2,1,x
	rts
ke_zero:
	clr	0,x
	movb	#1,1,x
	rts
ke_go:
	pshb
	leas	-12,s
	tfr	s,y
	jsr	__xfix
	ldab	12,s
	jsr	__xexpf
	leas	13,s
	rts
; frame: 0 |x| (6 words), 12 the product N C, 24 r, 32 p, 40 mode,
; 41 sign, 42 N (then k), 44 X
AA:	equ	0
NC:	equ	12
RR:	equ	24
PP:	equ	32
MODE:	equ	40
SGN:	equ	41
NN:	equ	42
SX:	equ	44
FR:	equ	46
__xexpf:
	leas	-FR,s
	stx	SX,s
	stab	MODE,s
	leax	AA,s
	ldab	#12
ex_copy:
	movb	1,y+,1,x+
	dbne	b,ex_copy
	leax	AA,s
	clr	SGN,s
	tst	0,x
	bpl	ex_abs
	com	SGN,s
	ldab	#6
	jsr	__xnegw
ex_abs:
	ldd	0,x
	cpd	#746
	blo	ex_n
	ldx	SX,s
	clr	0,x
	movb	#1,1,x
	tst	SGN,s
	bmi	ex_done
	movb	#2,1,x
ex_done:
	leas	FR,s
	rts
; N = round(|x| 32/ln2): |x| in 16.48 times 1/(2 ln2) is |x| 32/ln2 * 2^42
ex_n:
	leax	NC,s
	movw	AA,s,0,x
	movw	AA+2,s,2,x
	movw	AA+4,s,4,x
	movw	AA+6,s,6,x
	ldy	#k_inv2ln2
	jsr	__xmul
	ldd	2,x
	addd	#$200
	std	2,x
	ldd	0,x
	adcb	#0
	adca	#0
	ldy	#6
ex_n6:
	lsl	3,x
	rol	2,x
	rolb
	rola
	dbne	y,ex_n6
	std	NN,s
; N C: the 16-bit N times the five words of ln2/32 (80 fraction bits)
	leax	NC,s
	ldy	#k_ln2_32
	ldd	NN,s
	movb	#5,1,-s
	jsr	__xmul1n
	leas	1,s
; R = |x| - N C (6 words), then negated for a negative x
	leax	AA,s
	ldd	10,x
	subd	NC+10,s
	std	10,x
	ldd	8,x
	sbcb	NC+9,s
	sbca	NC+8,s
	std	8,x
	ldd	6,x
	sbcb	NC+7,s
	sbca	NC+6,s
	std	6,x
	ldd	4,x
	sbcb	NC+5,s
	sbca	NC+4,s
	std	4,x
	ldd	2,x
	sbcb	NC+3,s
	sbca	NC+2,s
	std	2,x
	ldd	0,x
	sbcb	NC+1,s
	sbca	NC,s
	std	0,x
	tst	SGN,s
	bpl	ex_r
	ldab	#6
	jsr	__xnegw
ex_r:
; r in signed 0.64: words 1..4 of R
	leax	RR,s
	movw	AA+2,s,0,x
	movw	AA+4,s,2,x
	movw	AA+6,s,4,x
	movw	AA+8,s,6,x
	tfr	x,y
	leax	PP,s
	ldd	#p_expd
	tst	MODE,s
	beq	ex_poly
	ldd	#p_expf
ex_poly:
	jsr	__xpoly
; N = 32 k + j with 0 <= j < 32: for a negative x, -N (N is at most
; 34443, so k comes from N + j unsigned)
	ldd	NN,s
	tst	SGN,s
	bpl	ex_kp
	coma
	comb
	addd	#1
	andb	#31
	clra
	pshd
	addd	NN+2,s
	bsr	ex_sh5
	coma
	comb
	addd	#1
	std	NN+2,s
	puld
	bra	ex_t
ex_kp:
	andb	#31
	pshb
	ldd	NN+1,s
	bsr	ex_sh5
	std	NN+1,s
	pulb
; 2^(j/32) (1.63) times e^r (2.62): 2^-61 units
ex_t:
	lslb
	lslb
	lslb
	ldy	#t_exp2
	leay	b,y
	ldx	SX,s
	movw	0,y,4,x
	movw	2,y,6,x
	movw	4,y,8,x
	movw	6,y,10,x
	leax	4,x
	leay	PP,s
	jsr	__xmul
	leax	-4,x
	clr	0,x
	ldd	NN,s
	addd	#2
	std	2,x
	jsr	__fpnorm
	leas	FR,s
	rts
ex_sh5:
	lsrd
	lsrd
	lsrd
	lsrd
	lsrd
	rts
; tables (constants: in the .const section)
.const:	section	.data
; exp(r), |r| <= ln2/64 (degree 6, error 6.3e-19)
p_expd:	dc.b	7,1
	dc.w	$0016,$c170,$cfa6,$7c7a
	dc.w	$0088,$88ae,$4fb1,$f5c6
	dc.w	$02aa,$aaaa,$aa9c,$f27c
	dc.w	$0aaa,$aaaa,$aa3c,$e930
	dc.w	$2000,$0000,$0000,$0006
	dc.w	$4000,$0000,$0000,$002f
	dc.w	$4000,$0000,$0000,$0000
; exp(r), |r| <= ln2/64 (degree 4, error 1.6e-13)
p_expf:	dc.b	5,1
	dc.w	$02aa,$ab5a,$f6c1,$531f
	dc.w	$0aaa,$aecc,$735d,$4c30
	dc.w	$1fff,$ffff,$ff55,$44d2
	dc.w	$3fff,$ffff,$fbff,$9cbd
	dc.w	$4000,$0000,$0000,$0000
; 2^(j/32), j = 0..31, 1.63
t_exp2:
	dc.w	$8000,$0000,$0000,$0000
	dc.w	$82cd,$8698,$ac2b,$a1d7
	dc.w	$85aa,$c367,$cc48,$7b15
	dc.w	$8898,$0e80,$92da,$8527
	dc.w	$8b95,$c1e3,$ea8b,$d6e7
	dc.w	$8ea4,$398b,$45cd,$53c0
	dc.w	$91c3,$d373,$ab11,$c336
	dc.w	$94f4,$efa8,$fef7,$0961
	dc.w	$9837,$f051,$8db8,$a96f
	dc.w	$9b8d,$39b9,$d54e,$5539
	dc.w	$9ef5,$3260,$91a1,$11ae
	dc.w	$a270,$4303,$0c49,$6819
	dc.w	$a5fe,$d6a9,$b151,$38ea
	dc.w	$a9a1,$5ab4,$ea7c,$0ef8
	dc.w	$ad58,$3eea,$42a1,$4ac6
	dc.w	$b123,$f581,$d2ac,$2590
	dc.w	$b504,$f333,$f9de,$6484
	dc.w	$b8fb,$af47,$62fb,$9ee9
	dc.w	$bd08,$a39f,$580c,$36bf
	dc.w	$c12c,$4cca,$6670,$9456
	dc.w	$c567,$2a11,$5506,$dadd
	dc.w	$c9b9,$bd86,$6e2f,$27a3
	dc.w	$ce24,$8c15,$1f84,$80e4
	dc.w	$d2a8,$1d91,$f12a,$e45a
	dc.w	$d744,$fcca,$d69d,$6af4
	dc.w	$dbfb,$b797,$daf2,$3755
	dc.w	$e0cc,$deec,$2a94,$e111
	dc.w	$e5b9,$06e7,$7c83,$48a8
	dc.w	$eac0,$c6e7,$dd24,$392f
	dc.w	$efe4,$b99b,$dcda,$f5cb
	dc.w	$f525,$7d15,$2486,$cc2c
	dc.w	$fa83,$b2db,$722a,$033a
k_ln2_32:	dc.w	$058b,$90bf,$be8e,$7bcd,$5e4f	; ln2/32, 80 fraction bits
k_inv2ln2:	dc.w	$b8aa,$3b29,$5c17,$f0bc	; 1/(2 ln2), 0.64
	end
