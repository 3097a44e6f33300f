; IEEE 754 arithmetic on unpacked values, shared by the float and double
; routines and by printf.
;
; An unpacked value is 12 bytes: sign byte ($80 negative), class byte (0
; finite, 1 zero, 2 infinity, 3 NaN), exponent word E and a 64-bit mantissa
; M with its leading one at bit 63: the value is M / 2^63 * 2^E. A bit
; shifted out to the right is kept in bit 0 of M (sticky).
;
; __fpunpd / __fpunpf   unpack the double / float at Y into X
; __fppackd / __fppackf pack X into the double / float at Y, rounded to
;                       nearest even (subnormals, overflow to infinity)
; __fpadd, __fpsub, __fpmul, __fpdiv   X = X op Y (add and sub change Y)
; __fpfroml             the 32-bit integer at (4,x) unpacked in place
;                       (B not 0: signed)
; __fptol               X truncated to a 32-bit integer at (8,x)
; __fpshl, __fpshr      M at (4,x) shifted by one bit, C the bit out
; __xshr                the 64-bit value at (0,x) shifted right by B (below
;                       64) bits, logical; X, Y kept
; __fpnorm              X normalised (M's leading one to bit 63; class zero
;                       when M is 0)
	xdef	__fpunpd,__fpunpf,__fppackd,__fppackf,__fpadd,__fpsub,__fpmul,__fpdiv
	xdef	__fpfroml,__fptol,__fpshl,__fpshr,__fpnorm,__xshr
	switch	.text
; M at (4,x) shifted left, C = the bit out
m_shl:
__fpshl:
	lsl	11,x
	rol	10,x
	rol	9,x
	rol	8,x
	rol	7,x
	rol	6,x
	rol	5,x
	rol	4,x
	rts
; M at (4,x) shifted right, C = the bit out
m_shr:
__fpshr:
	lsr	4,x
	ror	5,x
	ror	6,x
	ror	7,x
	ror	8,x
	ror	9,x
	ror	10,x
	ror	11,x
	rts
; shifted right keeping the sticky bit
m_jshr:
	bsr	m_shr
	bcc	mj_out
	bset	11,x,#1
mj_out:
	rts
; Z set when M at (4,x) is 0
m_iszero:
	ldd	4,x
	bne	mz_out
	ldd	6,x
	bne	mz_out
	ldd	8,x
	bne	mz_out
	ldd	10,x
mz_out:
	rts
; compares M at (4,x) with M at (4,y), unsigned
m_cmp:
	ldd	4,x
	cpd	4,y
	bne	mc_out
	ldd	6,x
	cpd	6,y
	bne	mc_out
	ldd	8,x
	cpd	8,y
	bne	mc_out
	ldd	10,x
	cpd	10,y
mc_out:
	rts
; exchanges the values at X and Y
u_swap:
	ldd	0,x
	movw	0,y,0,x
	std	0,y
	ldd	2,x
	movw	2,y,2,x
	std	2,y
	ldd	4,x
	movw	4,y,4,x
	std	4,y
	ldd	6,x
	movw	6,y,6,x
	std	6,y
	ldd	8,x
	movw	8,y,8,x
	std	8,y
	ldd	10,x
	movw	10,y,10,x
	std	10,y
	rts
; the value at Y copied to X
u_copy:
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	movw	8,y,8,x
	movw	10,y,10,x
	rts
; normalises the value at X (class zero when M is 0): whole bytes first
unorm:
__fpnorm:
	clr	1,x
	bsr	m_iszero
	bne	un_byte
	movb	#1,1,x
	rts
un_byte:
	tst	4,x
	bne	un_loop
	movw	5,x,4,x
	movw	7,x,6,x
	movw	9,x,8,x
	movb	11,x,10,x
	clr	11,x
	ldd	2,x
	subd	#8
	std	2,x
	bra	un_byte
un_loop:
	tst	4,x
	bmi	un_done
	bsr	m_shl
	ldd	2,x
	subd	#1
	std	2,x
	bra	un_loop
un_done:
	rts
; unpacks the double at Y into X
unpd:
__fpunpd:
	ldaa	0,y
	anda	#$80
	staa	0,x
	clr	1,x
	ldaa	1,y
	anda	#$0f
	staa	4,x
	movw	2,y,5,x
	movw	4,y,7,x
	movw	6,y,9,x
	clr	11,x
	bsr	m_shl
	bsr	m_shl
	bsr	m_shl
	ldd	0,y
	anda	#$7f
	lsrd
	lsrd
	lsrd
	lsrd
	cpd	#0
	beq	ud_sub
	cpd	#$7ff
	beq	u_special
	subd	#1023
	std	2,x
	bset	4,x,#$80
	rts
ud_sub:
	movw	#-1022,2,x
	bra	unorm
u_special:
	bsr	m_iszero
	beq	us_inf
	movb	#3,1,x
	rts
us_inf:
	movb	#2,1,x
	rts
; unpacks the float at Y into X
unpf:
__fpunpf:
	ldaa	0,y
	anda	#$80
	staa	0,x
	clr	1,x
	ldaa	1,y
	anda	#$7f
	staa	4,x
	movw	2,y,5,x
	clr	7,x
	movw	#0,8,x
	movw	#0,10,x
	ldd	0,y
	anda	#$7f
	lsld
	tab
	clra
	cpd	#0
	beq	uf_sub
	cpd	#$ff
	beq	u_special
	subd	#127
	std	2,x
	bset	4,x,#$80
	rts
uf_sub:
	movw	#-126,2,x
	lbra	unorm
; packs the value at X into the 8-byte value at Y (rounded to nearest even)
packd:
__fppackd:
	ldaa	1,x
	beq	packd_fin
	cmpa	#1
	beq	packd_zero
	cmpa	#2
	beq	packd_inf
	movw	#$7ff8,0,y
	movw	#0,2,y
	movw	#0,4,y
	movw	#0,6,y
	rts
packd_zero:
	movw	#0,0,y
	movw	#0,2,y
	movw	#0,4,y
	movw	#0,6,y
	movb	0,x,0,y
	rts
packd_inf:
	ldaa	0,x
	oraa	#$7f
	staa	0,y
	movb	#$f0,1,y
	movw	#0,2,y
	movw	#0,4,y
	movw	#0,6,y
	rts
packd_fin:
	pshy
	ldd	2,x
	addd	#1023
	cpd	#2047
	bge	packd_infy
	ldy	#11
	jsr	pk_round
packd_pk:
	ldd	2,x
	subd	#1
	lsld
	lsld
	lsld
	lsld
	addd	4,x
	std	4,x
	ldaa	4,x
	oraa	0,x
	staa	4,x
	puly
	movw	4,x,0,y
	movw	6,x,2,y
	movw	8,x,4,y
	movw	10,x,6,y
	rts
packd_infy:
	puly
	bra	packd_inf
; rounds the finite value at X for packing: D = its biased exponent, Y =
; the count of M's bits below the format's mantissa (11 double, 40 float).
; A subnormal is first shifted down to exponent 1. Leaves the biased
; exponent at (2,x) and M shifted right by Y bits, rounded to nearest even
; (a guard bit and a sticky bit follow the shift). Y is lost.
pk_round:
	cpd	#1
	bge	pr_norm
	coma
	comb
	addd	#2
	cpd	#70
	bls	pr_s1
	ldd	#70
pr_s1:
	pshy
	tfr	d,y
pr_s2:
	jsr	m_jshr
	dbne	y,pr_s2
	puly
	ldd	#1
pr_norm:
	std	2,x
	movw	#0,2,-s
; whole bytes first: the top bit of the last byte out is the guard bit,
; every other bit out goes to the sticky bit
pr_byte:
	cpy	#8
	blo	pr_bits
	ldaa	11,x
	anda	#$7f
	oraa	0,s
	oraa	1,s
	staa	1,s
	clr	0,s
	brclr	11,x,#$80,pr_g
	inc	0,s
pr_g:
	movb	10,x,11,x
	movw	8,x,9,x
	movw	6,x,7,x
	movw	4,x,5,x
	clr	4,x
	leay	-8,y
	bra	pr_byte
pr_bits:
	tbeq	y,pr_rnd
pr_sh:
	ldaa	0,s
	oraa	1,s
	staa	1,s
	jsr	m_shr
	ldaa	#0
	adca	#0
	staa	0,s
	dbne	y,pr_sh
pr_rnd:
	tst	0,s
	beq	pr_out
	tst	1,s
	bne	pr_up
	brclr	11,x,#1,pr_out
pr_up:
	ldd	10,x
	addd	#1
	std	10,x
	ldd	8,x
	adcb	#0
	adca	#0
	std	8,x
	ldd	6,x
	adcb	#0
	adca	#0
	std	6,x
	ldd	4,x
	adcb	#0
	adca	#0
	std	4,x
pr_out:
	leas	2,s
	rts
; packs the value at X into the 4-byte value at Y (rounded to nearest even)
packf:
__fppackf:
	ldaa	1,x
	beq	packf_fin
	cmpa	#1
	beq	packf_zero
	cmpa	#2
	beq	packf_inf
	movw	#$7fc0,0,y
	movw	#0,2,y
	rts
packf_zero:
	movw	#0,0,y
	movw	#0,2,y
	movb	0,x,0,y
	rts
packf_inf:
	ldaa	0,x
	oraa	#$7f
	staa	0,y
	movb	#$80,1,y
	movw	#0,2,y
	rts
packf_fin:
	pshy
	ldd	2,x
	addd	#127
	cpd	#255
	bge	packf_infy
	ldy	#40
	jsr	pk_round
packf_pk:
	ldd	2,x
	subd	#1
	lsld
	lsld
	lsld
	lsld
	lsld
	lsld
	lsld
	addd	8,x
	std	8,x
	ldaa	8,x
	oraa	0,x
	staa	8,x
	puly
	movw	8,x,0,y
	movw	10,x,2,y
	rts
packf_infy:
	puly
	bra	packf_inf
; X = X - Y (Y is changed)
usub:
__fpsub:
	ldaa	0,y
	eora	#$80
	staa	0,y
; X = X + Y (Y is changed)
uadd:
__fpadd:
	ldaa	1,x
	ldab	1,y
	cmpa	#3
	beq	ua_nan
	cmpb	#3
	beq	ua_nan
	cmpa	#2
	bne	ua_1
	cmpb	#2
	bne	ua_ret
	ldaa	0,x
	cmpa	0,y
	beq	ua_ret
ua_nan:
	movb	#3,1,x
	rts
ua_1:
	cmpb	#2
	beq	ua_copy
	cmpb	#1
	bne	ua_2
	cmpa	#1
	bne	ua_ret
	ldaa	0,x
	anda	0,y
	staa	0,x
	rts
ua_2:
	cmpa	#1
	beq	ua_copy
	ldd	2,x
	cpd	2,y
	bge	ua_order
	jsr	u_swap
ua_order:
	ldd	2,x
	subd	2,y
	beq	ua_aligned
	cpd	#70
	bls	ua_n
	ldd	#70
ua_n:
	pshd
ua_al:
	exg	x,y
	jsr	m_jshr
	exg	x,y
	ldd	0,s
	subd	#1
	std	0,s
	bne	ua_al
	leas	2,s
ua_aligned:
	ldaa	0,x
	eora	0,y
	bmi	ua_sub
	ldd	10,x
	addd	10,y
	std	10,x
	ldd	8,x
	adcb	9,y
	adca	8,y
	std	8,x
	ldd	6,x
	adcb	7,y
	adca	6,y
	std	6,x
	ldd	4,x
	adcb	5,y
	adca	4,y
	std	4,x
	bcc	ua_ret
	ror	4,x
	ror	5,x
	ror	6,x
	ror	7,x
	ror	8,x
	ror	9,x
	ror	10,x
	ror	11,x
	bcc	ua_inc
	bset	11,x,#1
ua_inc:
	ldd	2,x
	addd	#1
	std	2,x
ua_ret:
	rts
ua_copy:
	jmp	u_copy
ua_sub:
	jsr	m_cmp
	bhs	ua_s1
	jsr	u_swap
ua_s1:
	ldd	10,x
	subd	10,y
	std	10,x
	ldd	8,x
	sbcb	9,y
	sbca	8,y
	std	8,x
	ldd	6,x
	sbcb	7,y
	sbca	6,y
	std	6,x
	ldd	4,x
	sbcb	5,y
	sbca	4,y
	std	4,x
	jsr	m_iszero
	bne	ua_norm
	movb	#1,1,x
	clr	0,x
	rts
ua_norm:
	jmp	unorm
; X = X * Y
umul:
__fpmul:
	ldaa	0,x
	eora	0,y
	staa	0,x
	ldaa	1,x
	ldab	1,y
	cmpa	#3
	beq	um_nan
	cmpb	#3
	beq	um_nan
	cmpa	#2
	bne	um_1
	cmpb	#1
	beq	um_nan
	rts
um_1:
	cmpb	#2
	bne	um_2
	cmpa	#1
	beq	um_nan
	movb	#2,1,x
	rts
um_2:
	cmpa	#1
	beq	um_ret
	cmpb	#1
	bne	um_fin
	movb	#1,1,x
	rts
um_nan:
	movb	#3,1,x
um_ret:
	rts
um_fin:
	ldd	2,x
	addd	2,y
	addd	#1
	std	2,x
	pshx
	pshy
	leas	-18,s
	tfr	s,x
	movw	#0,0,x
	movw	#0,2,x
	movw	#0,4,x
	movw	#0,6,x
	movw	#0,8,x
	movw	#0,10,x
	movw	#0,12,x
	movw	#0,14,x
; 128-bit product of the two mantissas at (0,x): for each word i of the
; left and j of the right, the 32-bit partial product is added at words
; i+j, i+j+1 and its carry runs up to word 0. 16,x = 2i, 17,x = 2j.
	clr	16,x
um_i:
	clr	17,x
um_j:
	ldy	20,x
	ldab	16,x
	leay	b,y
	ldd	4,y
	pshd
	ldy	18,x
	ldab	17,x
	leay	b,y
	ldy	4,y
	puld
	emul
	pshy
	pshd
	ldab	16,x
	addb	17,x
	leay	b,x
	puld
	addd	2,y
	std	2,y
	puld
	adcb	1,y
	adca	0,y
	std	0,y
um_carry:
	bcc	um_next
	leay	-2,y
	ldd	0,y
	addd	#1
	std	0,y
	bra	um_carry
um_next:
	ldab	17,x
	addb	#2
	stab	17,x
	cmpb	#8
	blo	um_j
	ldab	16,x
	addb	#2
	stab	16,x
	cmpb	#8
	blo	um_i
	tst	0,x
	bmi	um_top
	lsl	15,x
	rol	14,x
	rol	13,x
	rol	12,x
	rol	11,x
	rol	10,x
	rol	9,x
	rol	8,x
	rol	7,x
	rol	6,x
	rol	5,x
	rol	4,x
	rol	3,x
	rol	2,x
	rol	1,x
	rol	0,x
	ldy	20,x
	ldd	2,y
	subd	#1
	std	2,y
um_top:
	ldy	20,x
	movw	0,x,4,y
	movw	2,x,6,y
	movw	4,x,8,y
	movw	6,x,10,y
	ldd	8,x
	bne	um_st
	ldd	10,x
	bne	um_st
	ldd	12,x
	bne	um_st
	ldd	14,x
	beq	um_out
um_st:
	bset	11,y,#1
um_out:
	leas	18,s
	puly
	pulx
	rts
; X = X / Y
udiv:
__fpdiv:
	ldaa	0,x
	eora	0,y
	staa	0,x
	ldaa	1,x
	ldab	1,y
	cmpa	#3
	beq	uv_nan
	cmpb	#3
	beq	uv_nan
	cmpa	#2
	bne	uv_1
	cmpb	#2
	beq	uv_nan
	rts
uv_1:
	cmpb	#2
	bne	uv_2
	movb	#1,1,x
	rts
uv_2:
	cmpb	#1
	bne	uv_3
	cmpa	#1
	beq	uv_nan
	movb	#2,1,x
	rts
uv_3:
	cmpa	#1
	bne	uv_fin
	rts
uv_nan:
	movb	#3,1,x
	rts
uv_fin:
	ldd	2,x
	subd	2,y
	std	2,x
	leas	-10,s
	movw	#0,0,s
	movw	#0,2,s
	movw	#0,4,s
	movw	#0,6,s
	clr	8,s
	movb	#64,9,s
	jsr	m_cmp
	bhs	uv_loop
	jsr	m_shl
	ldab	#0
	adcb	#0
	stab	8,s
	ldd	2,x
	subd	#1
	std	2,x
uv_loop:
	lsl	7,s
	rol	6,s
	rol	5,s
	rol	4,s
	rol	3,s
	rol	2,s
	rol	1,s
	rol	0,s
	tst	8,s
	bne	uv_sub
	jsr	m_cmp
	blo	uv_next
uv_sub:
	ldd	10,x
	subd	10,y
	std	10,x
	ldd	8,x
	sbcb	9,y
	sbca	8,y
	std	8,x
	ldd	6,x
	sbcb	7,y
	sbca	6,y
	std	6,x
	ldd	4,x
	sbcb	5,y
	sbca	4,y
	std	4,x
	bset	7,s,#1
uv_next:
	jsr	m_shl
	ldab	#0
	adcb	#0
	stab	8,s
	dec	9,s
	bne	uv_loop
	tst	8,s
	bne	uv_st
	jsr	m_iszero
	beq	uv_done
uv_st:
	bset	7,s,#1
uv_done:
	movw	0,s,4,x
	movw	2,s,6,x
	movw	4,s,8,x
	movw	6,s,10,x
	leas	10,s
	rts
; the 32-bit integer at (4,x) unpacked in place; B not 0: signed
ufroml:
__fpfroml:
	clr	0,x
	movw	#0,8,x
	movw	#0,10,x
	tstb
	beq	ul_pos
	tst	4,x
	bpl	ul_pos
	movb	#$80,0,x
	ldd	#0
	subd	6,x
	std	6,x
	ldd	#0
	sbcb	5,x
	sbca	4,x
	std	4,x
ul_pos:
	movw	#31,2,x
	jmp	unorm
; the value at X truncated to a 32-bit integer at (8,x)
utol:
__fptol:
	ldaa	1,x
	bne	ut_zero
	ldd	2,x
	bmi	ut_zero
	cpd	#63
	bgt	ut_zero
	ldd	#63
	subd	2,x
	beq	ut_sign
	pshd
ut_sh:
	jsr	m_shr
	ldd	0,s
	subd	#1
	std	0,s
	bne	ut_sh
	leas	2,s
ut_sign:
	tst	0,x
	bpl	ut_ret
	ldd	#0
	subd	10,x
	std	10,x
	ldd	#0
	sbcb	9,x
	sbca	8,x
	std	8,x
ut_ret:
	rts
ut_zero:
	movw	#0,8,x
	movw	#0,10,x
	rts
; the 64-bit value at (0,x) shifted right by B bits
__xshr:
	tstb
	beq	xs_done
	cmpb	#8
	blo	xs_bits
	movb	6,x,7,x
	movw	4,x,5,x
	movw	2,x,3,x
	movw	0,x,1,x
	clr	0,x
	subb	#8
	bra	__xshr
xs_bits:
	lsr	0,x
	ror	1,x
	ror	2,x
	ror	3,x
	ror	4,x
	ror	5,x
	ror	6,x
	ror	7,x
	decb
	bne	xs_bits
xs_done:
	rts
	end
