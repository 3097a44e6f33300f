; The working arithmetic of the math functions: 64-bit fixed-point
; products and polynomials, and the unpacked values of the float core
; (fcore.s: sign byte, class byte, exponent word E, 64-bit mantissa M with
; its leading one at bit 63, the value M / 2^63 * 2^E).
;
; Fixed-point words are 8 bytes, high byte first. A polynomial's
; coefficients and its result are signed with 62 fraction bits (2.62); its
; variable has 64 fraction bits (0.64), unsigned or signed.
;
; __xmul   (0,x) = high 64 bits of (0,x) * (0,y), both unsigned; the
;          product is short of the exact one by at most 4 units
; __xmuls  the same with (0,x) signed
; __xadd, __xsub  (0,x) = (0,x) +/- (0,y)
; __xneg   (0,x) = -(0,x); __xnegw the same for B words
; __xaddw  (0,x) += (0,y), B words (C the carry out)
; __xmul1n (0,x) = D times the n words at Y (n + 1 words)
; __xmul4n (0,x) = the 4 words at Y times the n words at D (4 + n words)
;          (n a byte pushed before either call, removed by the caller)
; __xfrac  (0,y) = the unpacked value at X (below 1) in 0.64; __xfsq its square
; __xone   the unpacked value at X made +1
; __xumul  the unpacked value at X times the fixed-point word at Y (M times
;          it, E raised by D), normalised
; __xuset  the unpacked value at X made the positive fixed-point word at Y
;          with E = D, normalised
; __xudiv  X = X / Y, unpacked (finite, not zero), normalised
; __xpoly  (0,x) = the polynomial at D evaluated at (0,y): D points at a
;          count byte n, a flags byte (1: the variable is signed) and n
;          coefficients from the highest degree
; __xrcp   (0,x) = 2^127 / (0,x) for (0,x) >= 2^63: the reciprocal with 64
;          fraction bits of a value with 63 (1.63), from below by a few
;          units (1 gives 2^64 - a few)
; __xfix   the finite unpacked value at X as a signed fixed-point number
;          of 6 words with 80 fraction bits at Y (|value| < 2^15)
;__xunfix  the signed fixed-point number of B words (2..10) at Y, its first
;          word the integral part, as an unpacked value at X (which may
;          be Y); D = the 16 bits that follow its mantissa
; __xfadd  X = X + Y, unpacked (Y is changed); the smaller is truncated
;          to the larger's 64 bits
; All keep X and Y; D is lost.
;
; The entries the functions share (X = the kernel, which gets X = the
; unpacked argument, B = 0 for double and 1 for float precision, and
; leaves its result there; a kernel of two arguments gets the second at Y):
; __mfd1 / __mfd2  the double function's frame (result pointer at 2,s,
;                  arguments from 4,s), entered by jmp
; __mff1 / __mff2  the single one's (argument in X:D, a second at 2,s;
;                  result in X:D), the kernel in Y
	xdef	__xmul,__xmuls,__xadd,__xsub,__xneg,__xnegw,__xpoly,__xrcp,__xfix
	xdef	__xfrac,__xfsq,__xone,__xaddw,__xmul1n,__xmul4n,__xumul,__xuset,__xudiv
	xdef	__mfd1,__mfd2,__mff1,__mff2,__xunfix,__xfadd
	xref	__fpunpd,__fpunpf,__fppackd,__fppackf,__fpnorm,__xshr,__fpshl,__fpshr
	switch	.text
; one partial product: \1 = offset of the word of (0,x), \2 = of the copy
; of (0,y), \3 = the accumulator word its high half goes to, \4 = the
; routine that carries out of that word
MP:	macro
	ldd	\1,x
	ldy	\2,s
	emul
	addd	\3+2,s
	std	\3+2,s
	tfr	y,d
	adcb	\3+1,s
	adca	\3,s
	std	\3,s
	bcc	mp\@
	jsr	\4
mp\@:
	endm
; frame: 0 copy of (0,y), 8 accumulator words w0..w4, 18 Y
W:	equ	8
__xmul:
	pshy
	leas	-18,s
	movw	0,y,0,s
	movw	2,y,2,s
	movw	4,y,4,s
	movw	6,y,6,s
	ldd	0,x
	ldy	0,s
	emul
	sty	W,s
	std	W+2,s
	ldd	#0
	std	W+4,s
	std	W+6,s
	std	W+8,s
	MP	0,2,W+2,xm_c0
	MP	2,0,W+2,xm_c0
	MP	0,4,W+4,xm_c1
	MP	2,2,W+4,xm_c1
	MP	4,0,W+4,xm_c1
	MP	0,6,W+6,xm_c2
	MP	2,4,W+6,xm_c2
	MP	4,2,W+6,xm_c2
	MP	6,0,W+6,xm_c2
	movw	W,s,0,x
	movw	W+2,s,2,x
	movw	W+4,s,4,x
	movw	W+6,s,6,x
	leas	18,s
	puly
	rts
; carries into w2, w1, w0 (called from the frame above: offsets + 2)
xm_c2:
	ldd	W+6,s
	addd	#1
	std	W+6,s
	bcc	xm_cr
xm_c1:
	ldd	W+4,s
	addd	#1
	std	W+4,s
	bcc	xm_cr
xm_c0:
	ldd	W+2,s
	addd	#1
	std	W+2,s
xm_cr:
	rts
__xmuls:
	tst	0,x
	bpl	__xmul
	bsr	__xmul
__xsub:
	ldd	6,x
	subd	6,y
	std	6,x
	ldd	4,x
	sbcb	5,y
	sbca	4,y
	std	4,x
	ldd	2,x
	sbcb	3,y
	sbca	2,y
	std	2,x
	ldd	0,x
	sbcb	1,y
	sbca	0,y
	std	0,x
	rts
__xadd:
	ldd	6,x
	addd	6,y
	std	6,x
	ldd	4,x
	adcb	5,y
	adca	4,y
	std	4,x
	ldd	2,x
	adcb	3,y
	adca	2,y
	std	2,x
	ldd	0,x
	adcb	1,y
	adca	0,y
	std	0,x
	rts
__xneg:
	ldd	#0
	subd	6,x
	std	6,x
	ldd	#0
	sbcb	5,x
	sbca	4,x
	std	4,x
	ldd	#0
	sbcb	3,x
	sbca	2,x
	std	2,x
	ldd	#0
	sbcb	1,x
	sbca	0,x
	std	0,x
	rts
; (0,x) = -(0,x), B words
__xnegw:
	pshx
	pshb
	lslb
	abx
	clc
xw_loop:
	ldd	#0
	sbcb	-1,x
	sbca	-2,x
	std	2,-x
	dec	0,s
	bne	xw_loop
	leas	1,s
	pulx
	rts
; frame: 0 variable pointer, 2 table pointer, 4 count, 5 flags, 6 copy of t
__xpoly:
	leas	-12,s
	pshy
	tfr	d,y
	movb	1,y+,4,s
	movb	1,y+,5,s
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	leay	8,y
	sty	2,s
xp_loop:
	dec	4,s
	beq	xp_done
	ldy	0,s
	brclr	5,s,#1,xp_u
	tst	0,y
	bpl	xp_u
; a negative signed variable: the product less t (unsigned) times 2^64
	movw	0,x,6,s
	movw	2,x,8,s
	movw	4,x,10,s
	movw	6,x,12,s
	jsr	__xmuls
	leay	6,s
	jsr	__xsub
	bra	xp_add
xp_u:
	jsr	__xmuls
xp_add:
	ldy	2,s
	jsr	__xadd
	leay	8,y
	sty	2,s
	bra	xp_loop
xp_done:
	puly
	leas	12,s
	rts
; (0,y) = the unpacked value at X in 0.64 (M >> (-E - 1); its magnitude
; below 1), 0 from a shift of 64 on
__xfrac:
	movw	4,x,0,y
	movw	6,x,2,y
	movw	8,x,4,y
	movw	10,x,6,y
	ldd	#-1
	subd	2,x
	cpd	#64
	blo	xq_sh
	movw	#0,0,y
	movw	#0,2,y
	movw	#0,4,y
	movw	#0,6,y
	rts
xq_sh:
	exg	x,y
	jsr	__xshr
	exg	x,y
	rts
; (0,y) = the square of the unpacked value at X (below 1) in 0.64
__xfsq:
	bsr	__xfrac
	pshx
	leas	-8,s
	tfr	s,x
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	exg	x,y
	jsr	__xmul
	exg	x,y
	leas	8,s
	pulx
	rts
; the unpacked value at X times the fixed-point word at Y: M times (0,y),
; E raised by D (the word's scale: 1 for 2.62), normalised
__xumul:
	pshd
	leax	4,x
	jsr	__xmul
	leax	-4,x
	puld
	addd	2,x
	std	2,x
	jmp	__fpnorm
; the unpacked value at X made the positive fixed-point word at Y: M =
; (0,y), E = D (1 for 2.62), normalised
__xuset:
	std	2,x
	clr	0,x
	clr	1,x
	movw	0,y,4,x
	movw	2,y,6,x
	movw	4,y,8,x
	movw	6,y,10,x
	jmp	__fpnorm
; X = X / Y for finite unpacked values: M(X) times 2^127 / M(Y), E the
; difference, normalised (the sign is X's); frame: 0 X, 2 the reciprocal,
; 10 Y
__xudiv:
	pshy
	leas	-8,s
	pshx
	leax	2,s
	movw	4,y,0,x
	movw	6,y,2,x
	movw	8,y,4,x
	movw	10,y,6,x
	jsr	__xrcp
	ldx	0,s
	ldd	2,x
	subd	2,y
	std	2,x
	leay	2,s
	ldd	#0
	jsr	__xumul
	pulx
	leas	8,s
	puly
	rts
; the unpacked value at X made +1
__xone:
	clr	0,x
	clr	1,x
	movw	#0,2,x
	movw	#$8000,4,x
	movw	#0,6,x
	movw	#0,8,x
	movw	#0,10,x
	rts
; (0,x) += (0,y), B words; C the carry out
__xaddw:
	pshx
	pshy
	pshb
	lslb
	abx
	leay	b,y
	clc
xd_loop:
	ldd	-2,x
	adcb	-1,y
	adca	-2,y
	std	2,-x
	leay	-2,y
	dec	0,s
	bne	xd_loop
	pulb
	puly
	pulx
	rts
; (0,x) = D times the n words at Y (n a byte pushed before the call, which
; the caller removes): n + 1 words
; frame: 0 the multiplier, 2 index, 4 Y, 6 X, 8 return, 10 n
__xmul1n:
	pshx
	pshy
	leas	-2,s
	pshd
	ldab	10,s
	incb
	lslb
x1_clr:
	clr	1,x+
	dbne	b,x1_clr
	ldab	10,s
	decb
	lslb
	stab	2,s
x1_loop:
	ldy	4,s
	ldab	2,s
	ldy	b,y
	ldd	0,s
	emul
	ldx	6,s
	pshd
	ldab	4,s
	abx
	puld
	addd	2,x
	std	2,x
	tfr	y,d
	adcb	1,x
	adca	0,x
	std	0,x
	bcc	x1_next
	ldd	-2,x
	addd	#1
	std	-2,x
x1_next:
	ldab	2,s
	subb	#2
	stab	2,s
	bpl	x1_loop
	puld
	leas	2,s
	puly
	pulx
	rts
; (0,x) = the 4 words at Y times the n words at D (n a byte pushed before
; the call, which the caller removes): 4 + n words, every partial product
; added with its carry
; frame: 0 i, 1 j, 2 Y, 4 D, 6 X, 8 return, 10 n
__xmul4n:
	pshx
	pshd
	pshy
	leas	-2,s
	ldab	10,s
	addb	#4
	lslb
x4_clr:
	clr	1,x+
	dbne	b,x4_clr
	clr	0,s
x4_i:
	clr	1,s
x4_j:
	ldx	4,s
	ldab	1,s
	lslb
	ldy	b,x
	ldx	2,s
	ldab	0,s
	lslb
	ldd	b,x
	pshd
	ldab	2,s
	addb	3,s
	lslb
	ldx	8,s
	abx
	puld
	emul
	addd	2,x
	std	2,x
	tfr	y,d
	adcb	1,x
	adca	0,x
	std	0,x
x4_cy:
	bcc	x4_nc
	ldd	-2,x
	addd	#1
	std	-2,x
	leax	-2,x
	bra	x4_cy
x4_nc:
	inc	1,s
	ldab	1,s
	cmpb	10,s
	blo	x4_j
	inc	0,s
	ldab	0,s
	cmpb	#4
	blo	x4_i
	leas	2,s
	puly
	puld
	pulx
	rts
; reciprocal by Newton's iteration r' = r + r (1 - b r) from 16 bits
; frame: 0 b (8), 8 r (8), 16 e (8), 24 X, 26 Y
__xrcp:
	pshy
	pshx
	leas	-24,s
	movw	0,x,0,s
	movw	2,x,2,s
	movw	4,x,4,s
	movw	6,x,6,s
; r0 = (2^31 - 1) / (top 16 bits of b): 1/b with 16 fraction bits
	ldx	0,x
	ldy	#$7fff
	ldd	#$ffff
	ediv
	sty	8,s
	movw	#0,10,s
	movw	#0,12,s
	movw	#0,14,s
	bsr	xr_step
	bsr	xr_step
	ldx	24,s
	movw	8,s,0,x
	movw	10,s,2,x
	movw	12,s,4,x
	movw	14,s,6,x
xr_out:
	leas	24,s
	pulx
	puly
	rts
; one step (offsets + 2): e = 1 - b r (b r in 1.63 units, 2^63 is 1),
; then r += r e
xr_step:
	leax	18,s
	leay	10,s
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	leay	2,s
	jsr	__xmul
; b*r in 1.63 is (0,x); e = 2^63 - that, in 1.63 units (signed, small)
	jsr	__xneg
	ldd	0,x
	addd	#$8000
	std	0,x
; r e: e signed 1.63 times r 0.64 gives 1.63 units of r e; doubled to 0.64
	leay	10,s
	jsr	__xmuls
	leax	-4,x
	jsr	__fpshl
	leax	4,x
	tfr	x,y
	leax	10,s
	jmp	__xadd
; the unpacked value at X as 16.80 fixed point at Y (6 words)
; frame: 0 shift count, 2 Y
__xfix:
	pshy
	leas	-2,s
	movw	#0,0,y
	movw	4,x,2,y
	movw	6,x,4,y
	movw	8,x,6,y
	movw	10,x,8,y
	movw	#0,10,y
; M at words 1..4 is M * 2^16 and the value times 2^80 is M * 2^(E + 17):
; shifted left by E + 1, or right by -(E + 1)
	ldd	2,x
	addd	#1
	bmi	xf_right
	std	0,s
	beq	xf_sign
xf_left:
	lsl	11,y
	rol	10,y
	rol	9,y
	rol	8,y
	rol	7,y
	rol	6,y
	rol	5,y
	rol	4,y
	rol	3,y
	rol	2,y
	rol	1,y
	rol	0,y
	ldd	0,s
	subd	#1
	std	0,s
	bne	xf_left
	bra	xf_sign
xf_right:
	coma
	comb
	addd	#1
	cpd	#96
	blo	xf_r1
	ldd	#96
xf_r1:
	std	0,s
xf_rbyte:
	ldd	0,s
	cpd	#8
	blo	xf_rbit
	subd	#8
	std	0,s
	movb	10,y,11,y
	movw	8,y,9,y
	movw	6,y,7,y
	movw	4,y,5,y
	movw	2,y,3,y
	movw	0,y,1,y
	clr	0,y
	bra	xf_rbyte
xf_rbit:
	tstb
	beq	xf_sign
xf_rb:
	exg	x,y
	leax	-4,x
	jsr	__fpshr
	leax	4,x
	exg	x,y
	ror	8,y
	ror	9,y
	ror	10,y
	ror	11,y
	dbne	b,xf_rb
xf_sign:
	tst	0,x
	bpl	xf_out
	exg	x,y
	ldab	#6
	jsr	__xnegw
	exg	x,y
xf_out:
	leas	2,s
	puly
	rts
; frame: 0 the number (up to 10 words, then 2 zero words), 24 count,
; 25 words left, 26 Y
__xunfix:
	pshy
	leas	-26,s
	stab	24,s
	pshx
	leax	2,s
uf_copy:
	movw	2,y+,2,x+
	dbne	b,uf_copy
	movw	#0,0,x
	movw	#0,2,x
	pulx
	clr	0,x
	tst	0,s
	bpl	uf_abs
	movb	#$80,0,x
; the magnitude
	pshx
	leax	2,s
	ldab	26,s
	jsr	__xnegw
	pulx
uf_abs:
; the first word not zero: E = 15 - 16 k
	leay	0,s
	ldd	#15
	std	2,x
	ldab	24,s
	stab	25,s
uf_find:
	ldd	0,y
	bne	uf_found
	leay	2,y
	ldd	2,x
	subd	#16
	std	2,x
	dec	25,s
	bne	uf_find
	movb	#1,1,x
	bra	uf_out
uf_found:
	movw	0,y,4,x
	movw	2,y,6,x
	movw	4,y,8,x
	movw	6,y,10,x
	ldd	8,y
	clr	1,x
; normalised with the bits of the fifth word shifted in
uf_sh:
	tst	4,x
	bmi	uf_out
	lsld
	rol	11,x
	rol	10,x
	rol	9,x
	rol	8,x
	rol	7,x
	rol	6,x
	rol	5,x
	rol	4,x
	pshd
	ldd	2,x
	subd	#1
	std	2,x
	puld
	bra	uf_sh
uf_out:
	leas	26,s
	puly
	rts
; frame: 0 the count of bits, 2 Y
__xfadd:
	ldaa	1,y
	cmpa	#1
	beq	fa_out
	ldaa	1,x
	cmpa	#1
	bne	fa_both
	ldab	#12
fa_copy:
	movb	1,y+,1,x+
	dbne	b,fa_copy
	leax	-12,x
	leay	-12,y
fa_out:
	rts
fa_both:
	pshy
	leas	-2,s
	ldd	2,x
	subd	2,y
	bge	fa_order
	bsr	fa_xchg
	ldd	2,x
	subd	2,y
fa_order:
	cpd	#66
	bhi	fa_done
	pshx
	leax	4,y
	jsr	__xshr
	pulx
	ldaa	0,x
	eora	0,y
	bmi	fa_sub
	jsr	fa_addm
	bcc	fa_done
	ror	4,x
	ror	5,x
	ror	6,x
	ror	7,x
	ror	8,x
	ror	9,x
	ror	10,x
	ror	11,x
	ldd	2,x
	addd	#1
	std	2,x
	bra	fa_done
fa_sub:
	ldd	4,x
	cpd	4,y
	bne	fa_cmp
	ldd	6,x
	cpd	6,y
	bne	fa_cmp
	ldd	8,x
	cpd	8,y
	bne	fa_cmp
	ldd	10,x
	cpd	10,y
fa_cmp:
	bhs	fa_s1
	bsr	fa_xchg
fa_s1:
	pshx
	pshy
	leax	4,x
	leay	4,y
	jsr	__xsub
	puly
	pulx
	jsr	__fpnorm
fa_done:
	leas	2,s
	puly
	rts
; the unpacked values at X and Y exchanged
fa_xchg:
	ldab	#12
fa_swap:
	ldaa	0,x
	movb	0,y,1,x+
	staa	1,y+
	dbne	b,fa_swap
	leax	-12,x
	leay	-12,y
	rts
; M(x) += M(y), C the carry out
fa_addm:
	pshx
	pshy
	leax	4,x
	leay	4,y
	jsr	__xadd
	puly
	pulx
	rts
; double, one argument: frame 0 unpacked (12), 12 kernel; caller's return
; address at 14, result pointer 16, argument 18
__mfd1:
	leas	-14,s
	stx	12,s
	tfr	s,x
	leay	18,s
	jsr	__fpunpd
	tfr	s,x
	clrb
	jsr	[12,s]
	tfr	s,x
	ldy	16,s
	jsr	__fppackd
	leas	14,s
	rts
; double, two arguments: frame 0, 12 unpacked, 24 kernel; return address
; at 26, result pointer 28, arguments 30 and 38
__mfd2:
	leas	-26,s
	stx	24,s
	tfr	s,x
	leay	30,s
	jsr	__fpunpd
	leax	12,s
	leay	38,s
	jsr	__fpunpd
	tfr	s,x
	leay	12,s
	clrb
	jsr	[24,s]
	tfr	s,x
	ldy	28,s
	jsr	__fppackd
	leas	26,s
	rts
; single, one argument: frame 0 unpacked, 12 the float, 16 kernel
__mff1:
	leas	-18,s
	sty	16,s
	stx	12,s
	std	14,s
	tfr	s,x
	leay	12,s
	jsr	__fpunpf
	tfr	s,x
	ldab	#1
	jsr	[16,s]
	tfr	s,x
	leay	12,s
	jsr	__fppackf
	ldx	12,s
	ldd	14,s
	leas	18,s
	rts
; single, two arguments: frame 0, 12 unpacked, 24 the float, 28 kernel;
; return address at 30, second argument 32
__mff2:
	leas	-30,s
	sty	28,s
	stx	24,s
	std	26,s
	tfr	s,x
	leay	24,s
	jsr	__fpunpf
	leax	12,s
	leay	32,s
	jsr	__fpunpf
	tfr	s,x
	leay	12,s
	ldab	#1
	jsr	[28,s]
	tfr	s,x
	leay	24,s
	jsr	__fppackf
	ldx	24,s
	ldd	26,s
	leas	30,s
	rts
	end
