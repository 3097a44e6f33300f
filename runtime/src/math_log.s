; double log(double x), double log10(double x) and their single forms
; (_flog, _flog10), within one unit in the last place: log(+-0) is -inf,
; a negative x or a NaN gives a NaN.
; __xlog   the natural logarithm of the finite positive unpacked value at
;          X, in place (64-bit mantissa; D = the 16 bits that follow)
;
; x = 2^e m with m in [1, 2) (or in [1 - 1/256, 1) with e one higher);
; c = 1/(1 + j/64) rounded to 16 bits for the j nearest to 64 (m - 1), so
; that r = m c - 1 is at most 1/128 and exact: log x = e ln2 - log c +
; log(1 + r), log(1 + r) = r - r^2 G(r) / 2 with G a polynomial, the sum
; in 16.80 fixed point. Near 1 (e = 0, c = 1) the result is r - r^2 G / 2
; alone, summed in 16.80 scaled by r's exponent: the 64 bits of r and
; those of the small term line up exactly, so the result has its 80 bits
; (pow multiplies it by up to about 745 / |log x|).
	xdef	_log,_log10,__flog,__flog10,__xlog
	xref	__mfd1,__mff1,__xmul,__xpoly,__fpnorm,__xfix,__xunfix,__xneg,__xnegw,__xmul1n,__xaddw,__fpshl,__xumul
	switch	.text
_log:
	ldx	#k_log
	jmp	__mfd1
__flog:
	ldy	#k_log
	jmp	__mff1
_log10:
	ldx	#k_log10
	jmp	__mfd1
__flog10:
	ldy	#k_log10
	jmp	__mff1
k_log10:
	bsr	k_log
	tst	1,x
	bne	kl_out
	leax	4,x
	ldy	#k_invln10
	jsr	__xmul
	leax	-4,x
	jmp	__fpnorm
k_log:
	ldaa	1,x
	beq	kl_fin
	cmpa	#1
	beq	kl_minf
	cmpa	#3
	beq	kl_out
	tst	0,x
	bpl	kl_out
kl_nan:
	movb	#3,1,x
kl_out:
	rts
kl_minf:
	movb	#$80,0,x
	movb	#2,1,x
	rts
kl_fin:
	tst	0,x
	bmi	kl_nan
; frame: 0 r, 8 G, 16 the sum (6 words), 28 r unpacked, 40 e, 42 j,
; 43 mode, 44 X, 46 table entry, 48 -r^2 G / 2 unpacked, 60 r's exponent
RR:	equ	0
QQ:	equ	8
SS:	equ	16
TT:	equ	28
EE:	equ	40
JJ:	equ	42
MODE:	equ	43
SX:	equ	44
EP:	equ	46
VV:	equ	48
ER:	equ	60
FR:	equ	62
__xlog:
	leas	-FR,s
	stx	SX,s
	stab	MODE,s
	ldd	2,x
	std	EE,s
	ldab	4,x
	andb	#$7f
	incb
	lsrb
	stab	JJ,s
	leay	RR,s
	movw	4,x,0,y
	movw	6,x,2,y
	movw	8,x,4,y
	movw	10,x,6,y
	cmpb	#64
	bne	lg_j0
; m near 2: m/2 - 1 = M/2^64 - 1, whose 64-bit two's complement is M
	ldd	EE,s
	addd	#1
	std	EE,s
	clr	JJ,s
	bra	lg_q
lg_j0:
	tstb
	bne	lg_jc
; r = m - 1: M less its top bit, times 2
	exg	x,y
	leax	-4,x
	jsr	__fpshl
	leax	4,x
	exg	x,y
	bra	lg_q
; r = m c - 1: M (1.63) times c (0.16) is an 80-bit product P, 2^79 being 1
lg_jc:
	decb
	ldaa	#12
	mul
	ldy	#t_log
	leay	d,y
	sty	EP,s
	ldy	0,y
	ldd	10,x
	emul
	sty	SS+6,s
	std	SS+8,s
	ldy	[EP,s]
	ldd	8,x
	emul
	addd	SS+6,s
	std	SS+6,s
	tfr	y,d
	adcb	#0
	adca	#0
	std	SS+4,s
	ldy	[EP,s]
	ldd	6,x
	emul
	addd	SS+4,s
	std	SS+4,s
	tfr	y,d
	adcb	#0
	adca	#0
	std	SS+2,s
	ldy	[EP,s]
	ldd	4,x
	emul
	addd	SS+2,s
	std	SS+2,s
	tfr	y,d
	adcb	#0
	adca	#0
	subd	#$8000
	std	SS,s
; r exactly (P - 2^79 as fraction words of 16.80, r/2) in TT for r Q
	leax	TT,s
	leay	SS,s
	movw	#0,0,x
	tsta
	bpl	lg_rx
	movw	#-1,0,x
lg_rx:
	movw	0,y,2,x
	movw	2,y,4,x
	movw	4,y,6,x
	movw	6,y,8,x
	movw	8,y,10,x
; r: P - 2^79 shifted left by one, its top 64 bits
	lsl	SS+9,s
	rol	SS+8,s
	rol	SS+7,s
	rol	SS+6,s
	rol	SS+5,s
	rol	SS+4,s
	rol	SS+3,s
	rol	SS+2,s
	rol	SS+1,s
	rol	SS,s
	leax	SS,s
	leay	RR,s
	movw	0,x,0,y
	movw	2,x,2,y
	movw	4,x,4,y
	movw	6,x,6,y
lg_q:
	leax	QQ,s
	leay	RR,s
	ldd	#p_logd
	tst	MODE,s
	beq	lg_p
	ldd	#p_logf
lg_p:
	jsr	__xpoly
; r as an unpacked value (from its 80 bits where c is not 1)
	leax	TT,s
	tst	JJ,s
	beq	lg_r64
	tfr	x,y
	ldab	#6
	jsr	__xunfix
	ldd	2,x
	addd	#1
	std	2,x
	bra	lg_rabs
lg_r64:
	leay	RR,s
	clr	0,x
	movw	0,y,4,x
	movw	2,y,6,x
	movw	4,y,8,x
	movw	6,y,10,x
	movw	#-1,2,x
	tst	0,y
	bpl	lg_rabs
	movb	#$80,0,x
	leax	4,x
	jsr	__xneg
	leax	-4,x
lg_rabs:
	jsr	__fpnorm
	tst	1,x
	bne	lg_lr
; -r^2 G / 2 (G near 1, positive, 2.62): |r| G, times the mantissa of r
; (1.63, so the exponent rises by that of r and 1), halved, negative
	leay	VV,s
	ldab	#12
lg_cv:
	movb	1,x+,1,y+
	dbne	b,lg_cv
	leax	VV,s
	leay	QQ,s
	ldd	#2
	jsr	__xumul
	leay	TT+4,s
	ldd	TT+2,s
	jsr	__xumul
	movb	#$80,0,x
lg_lr:
	ldd	EE,s
	bne	lg_sum
	tst	JJ,s
	bne	lg_sum
	tst	1+TT,s
	beq	lg_near
; x = 1: +0
	leax	TT,s
	ldy	SX,s
	ldab	#12
lg_cp:
	movb	1,x+,1,y+
	dbne	b,lg_cp
	ldd	#0
	bra	lg_out
; near 1: 2^-Er (r - r^2 G / 2) in 16.80, Er the exponent of r
lg_near:
	leax	TT,s
	ldd	2,x
	std	ER,s
	movw	#0,2,x
	leay	SS,s
	jsr	__xfix
	leax	VV,s
	ldd	2,x
	subd	ER,s
	std	2,x
	leay	RR,s
	jsr	__xfix
	leax	SS,s
	ldab	#6
	jsr	__xaddw
	ldx	SX,s
	leay	SS,s
	ldab	#6
	jsr	__xunfix
	pshd
	ldd	2,x
	addd	ER+2,s
	std	2,x
	puld
	bra	lg_out
; the sum e ln2 - log c + log(1 + r) in 16.80: |e| ln2 first
lg_sum:
	bpl	lg_ea
	coma
	comb
	addd	#1
lg_ea:
	leax	SS,s
	ldy	#k_ln2_80
	movb	#5,1,-s
	jsr	__xmul1n
	leas	1,s
	leax	SS,s
	tst	EE,s
	bpl	lg_lj
	ldab	#6
	jsr	__xnegw
lg_lj:
	tst	JJ,s
	beq	lg_l1
; - log c: 80 fraction bits after the entry's c
	leax	2,x
	ldy	EP,s
	leay	2,y
	ldab	#5
	jsr	__xaddw
	leax	-2,x
	ldd	0,x
	adcb	#0
	adca	#0
	std	0,x
lg_l1:
	tst	1+TT,s
	bne	lg_fix
	leax	TT,s
	leay	RR,s
	jsr	__xfix
	leax	SS,s
	ldab	#6
	jsr	__xaddw
	leax	VV,s
	leay	RR,s
	jsr	__xfix
	leax	SS,s
	ldab	#6
	jsr	__xaddw
lg_fix:
	ldx	SX,s
	leay	SS,s
	ldab	#6
	jsr	__xunfix
lg_out:
	ldx	SX,s
	leas	FR,s
	rts
; tables (constants: in the .const section)
.const:	section	.data
; 2 (r - log(1+r)) / r^2, |r| <= 1/128 (degree 8, error 5.9e-19)
p_logd:	dc.b	9,1
	dc.w	$0ccd,$22ce,$bac4,$86c4
	dc.w	$f1c6,$be9e,$3d96,$cd7a
	dc.w	$0fff,$ffff,$274b,$0e2c
	dc.w	$edb6,$db6e,$a343,$a87f
	dc.w	$1555,$5555,$5556,$040f
	dc.w	$e666,$6666,$6665,$a7cb
	dc.w	$2000,$0000,$0000,$0000
	dc.w	$d555,$5555,$5555,$5555
	dc.w	$4000,$0000,$0000,$0000
; 2 (r - log(1+r)) / r^2, |r| <= 1/128 (degree 4, error 1.1e-12)
p_logf:	dc.b	5,1
	dc.w	$1555,$95d6,$4b5b,$977a
	dc.w	$e666,$1cae,$7794,$5021
	dc.w	$1fff,$ffff,$df7e,$d6ac
	dc.w	$d555,$5555,$7a7b,$3818
	dc.w	$4000,$0000,$0000,$0000
; c_j = 2^16/(1+j/64) rounded, -log(c_j/2^16) with 80 fraction bits, j = 1..63
t_log:
	dc.w	$fc10,$03f7,$d516,$2780,$7b24,$9ec6
	dc.w	$f83e,$07e0,$b6c3,$9e8c,$c018,$9395
	dc.w	$f48a,$0bb9,$b47b,$358e,$7559,$1d90
	dc.w	$f0f1,$0f85,$0860,$0931,$532b,$6910
	dc.w	$ed73,$1341,$db96,$1bd9,$d092,$aed9
	dc.w	$ea0f,$16f0,$6a8a,$fa8b,$45e3,$3bad
	dc.w	$e6c3,$1a92,$193a,$589d,$6061,$4c90
	dc.w	$e38e,$1e27,$476e,$32f2,$e73f,$401d
	dc.w	$e070,$21af,$3cf9,$a91c,$b422,$8478
	dc.w	$dd68,$252a,$65f0,$47ea,$4542,$b6a4
	dc.w	$da74,$289a,$66d9,$977a,$3cd4,$fd08
	dc.w	$d794,$2bfe,$a0e1,$5727,$a8e6,$3d59
	dc.w	$d4c7,$2f57,$a604,$4c7a,$22b4,$e352
	dc.w	$d20d,$32a4,$dd39,$ebcd,$693f,$d7c0
	dc.w	$cf64,$35e8,$229d,$29ff,$f4e1,$a328
	dc.w	$cccd,$391f,$af8f,$3d34,$4202,$f69b
	dc.w	$ca46,$3c4d,$76dc,$8305,$b9f7,$325a
	dc.w	$c7ce,$3f72,$40da,$bcfc,$551f,$ffe2
	dc.w	$c566,$428c,$4b89,$d863,$8b97,$d045
	dc.w	$c30c,$459d,$b2ae,$b698,$3963,$c8b5
	dc.w	$c0c1,$48a4,$b3ef,$4bad,$9385,$4ad3
	dc.w	$be83,$4ba3,$82eb,$8494,$c270,$087a
	dc.w	$bc52,$4e99,$b955,$c937,$b3e8,$1746
	dc.w	$ba2f,$5185,$8f08,$a37a,$f51e,$e25c
	dc.w	$b817,$546a,$ba1c,$b7e8,$b427,$3a4b
	dc.w	$b60b,$5747,$7efd,$8447,$360d,$90a7
	dc.w	$b40b,$5a1b,$7c7a,$7cda,$bf06,$f6b4
	dc.w	$b216,$5ce7,$bfdb,$0140,$1ef3,$8a75
	dc.w	$b02c,$5fab,$f0ee,$0b3f,$0d98,$23ed
	dc.w	$ae4c,$6269,$2e1b,$1709,$6f56,$9da6
	dc.w	$ac77,$651d,$ac70,$b8e3,$d479,$d391
	dc.w	$aaab,$67cc,$0fb3,$1e61,$2520,$338b
	dc.w	$a8e8,$6a74,$126a,$7a21,$2ab5,$2284
	dc.w	$a72f,$6d13,$e5ef,$325d,$8a33,$a661
	dc.w	$a57f,$6fac,$c276,$b6b5,$e7ed,$b07d
	dc.w	$a3d7,$723f,$ef1e,$6ae8,$86b5,$ecb6
	dc.w	$a238,$74cb,$99f8,$15af,$5107,$7c67
	dc.w	$a0a1,$7751,$1013,$3432,$711e,$f5e4
	dc.w	$9f11,$79d1,$ad87,$8ea6,$35fd,$6c00
	dc.w	$9d8a,$7c49,$fd7e,$c41b,$b178,$1cf9
	dc.w	$9c0a,$7ebc,$fa3d,$f8ec,$75ae,$15e3
	dc.w	$9a91,$812a,$6d2d,$31a7,$f5e1,$8dff
	dc.w	$991f,$8392,$1ee0,$eac2,$02e1,$a76b
	dc.w	$97b4,$85f3,$d721,$3154,$170a,$1a53
	dc.w	$9650,$884f,$5cf1,$7264,$b699,$ca50
	dc.w	$94f2,$8aa6,$2e97,$a72f,$4d51,$cef3
	dc.w	$939b,$8cf6,$61a3,$9613,$45ec,$995e
	dc.w	$9249,$8f43,$3af3,$8a06,$8344,$b863
	dc.w	$90fe,$9189,$0ebe,$121a,$0b4c,$f4cb
	dc.w	$8fb8,$93cb,$3094,$5588,$d8b1,$178f
	dc.w	$8e78,$9607,$af6a,$3674,$624b,$d626
	dc.w	$8d3e,$983e,$599a,$8a85,$ec7d,$adc9
	dc.w	$8c09,$9a70,$d0ed,$0156,$90c6,$f49f
	dc.w	$8ad9,$9c9e,$ee9a,$b270,$cd3c,$2214
	dc.w	$89ae,$9ec8,$8b53,$a6d7,$ddea,$2449
	dc.w	$8889,$a0eb,$9f42,$9595,$39f8,$a0bf
	dc.w	$8768,$a30b,$be11,$14f5,$ff13,$1048
	dc.w	$864c,$a526,$e2ed,$e3f5,$9ee6,$b8d3
	dc.w	$8534,$a73e,$d08d,$bb5d,$84ea,$da18
	dc.w	$8421,$a951,$7932,$dead,$5779,$139b
	dc.w	$8312,$ab60,$a6ad,$fabc,$fd4b,$0381
	dc.w	$8208,$ad6a,$4261,$b4f9,$692e,$a2eb
	dc.w	$8102,$af70,$1d49,$20d3,$ab87,$5af6
k_ln2_80:	dc.w	$b172,$17f7,$d1cf,$79ab,$c9e4	; ln2, 80 fraction bits
k_invln10:	dc.w	$6f2d,$ec54,$9b94,$38cb	; 1/ln10, 0.64
	end
