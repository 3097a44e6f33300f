; Long division and remainder. Signed quotients round toward zero and a
; signed remainder takes the sign of the dividend, as in C (0x80000000 / -1
; wraps to 0x80000000, remainder 0). A divisor of 0 ends the run with
; status 136.
;
; c_ldiv   X:D = X:D / (0,y)   signed        Y kept
; c_ludv   X:D = X:D / (0,y)   unsigned      Y kept
; c_lmod   X:D = X:D % (0,y)   signed        Y kept
; c_lumd   X:D = X:D % (0,y)   unsigned      Y kept
; c_lgdiv  (0,y) = (0,y) / X:D signed        X:D and Y kept
; c_lgudv  (0,y) = (0,y) / X:D unsigned      X:D and Y kept
; c_lgmod  (0,y) = (0,y) % X:D signed        X:D and Y kept
; c_lgumd  (0,y) = (0,y) % X:D unsigned      X:D and Y kept
; __ldivqr X:D = X:D / (0,y), (0,y) = X:D % (0,y), signed; Y kept (ldiv)
; (compiled code and the optimiser count on the memory forms changing no
; register: the caller's X:D is saved above the frame and comes back)
;
; The magnitudes are divided unsigned. A divisor below 65536 takes one or
; two hardware divisions: idiv for the dividend's high word when it is not
; below the divisor, then ediv for the rest. A larger divisor gives a
; quotient below 65536, estimated by one ediv of half the dividend by the
; divisor's top 16 bits once normalised (the estimate, less one, is the
; quotient or one below it), then set right by the remainder.
;
; Frame (from S): 0 divisor, 4 dividend then remainder, 8 quotient
; (scratch while estimating), 12 flags (1 signed, 2 remainder, $10 negate
; quotient, $20 negate remainder, $40 remainder to (0,y) as well, $80
; result to memory), 13 saved Y, 15 the caller's X:D (memory forms).
	xdef	c_ldiv,c_ludv,c_lmod,c_lumd,c_lgdiv,c_lgudv,c_lgmod,c_lgumd,__ldivqr
	xref	__rtfail
	switch	.text
c_ldiv:
	pshy
	movb	#1,1,-s
	bra	dv_reg
c_ludv:
	pshy
	movb	#0,1,-s
	bra	dv_reg
c_lmod:
	pshy
	movb	#3,1,-s
	bra	dv_reg
c_lumd:
	pshy
	movb	#2,1,-s
	bra	dv_reg
__ldivqr:
	pshy
	movb	#$41,1,-s
dv_reg:
	leas	-4,s
	pshd
	pshx
	movw	2,y,2,-s
	movw	0,y,2,-s
	bra	dv_sign
c_lgdiv:
	pshd
	pshx
	pshy
	movb	#$81,1,-s
	bra	dv_mem
c_lgudv:
	pshd
	pshx
	pshy
	movb	#$80,1,-s
	bra	dv_mem
c_lgmod:
	pshd
	pshx
	pshy
	movb	#$83,1,-s
	bra	dv_mem
c_lgumd:
	pshd
	pshx
	pshy
	movb	#$82,1,-s
dv_mem:
	leas	-4,s
	movw	2,y,2,-s
	movw	0,y,2,-s
	pshd
	pshx
dv_sign:
	brclr	12,s,#1,dv_mag
	tst	4,s
	bpl	dv_npos
	bset	12,s,#$30
	ldd	#0
	subd	6,s
	std	6,s
	ldd	#0
	sbcb	5,s
	sbca	4,s
	std	4,s
dv_npos:
	tst	0,s
	bpl	dv_mag
	ldaa	12,s
	eora	#$10
	staa	12,s
	ldd	#0
	subd	2,s
	std	2,s
	ldd	#0
	sbcb	1,s
	sbca	0,s
	std	0,s
dv_mag:
	ldd	0,s
	bne	dv_big
; divisor below 65536 (X = divisor)
	ldx	2,s
	beq	dv_zero
	ldd	4,s
	cpd	2,s
	blo	dv_one
	idiv
	stx	8,s
	ldx	2,s
	bra	dv_low
dv_one:
	movw	#0,8,s
dv_low:
	tfr	d,y
	ldd	6,s
	ediv
	sty	10,s
	std	6,s
	movw	#0,4,s
	bra	dv_out
dv_zero:
	ldab	#136
	jmp	__rtfail
; divisor from 65536 (D = its high word): a dividend below it is the
; remainder, with quotient 0
dv_big:
	cpd	4,s
	bhi	dv_less
	blo	dv_est
	ldd	2,s
	cpd	6,s
	bhi	dv_less
	ldd	0,s
; D:X = the divisor shifted left until bit 15 of D is set; Y = 15 less
; the count of the shift
dv_est:
	ldx	2,s
	ldy	#15
	tsta
	bne	dv_norm
	tfr	b,a
	ldab	2,s
	ldx	3,s
	ldy	#7
	tsta
dv_norm:
	bmi	dv_normed
dv_nbit:
	dey
	xgdx
	lsld
	xgdx
	rolb
	rola
	bpl	dv_nbit
dv_normed:
	sty	8,s
	tfr	d,x
	ldd	4,s
	lsrd
	tfr	d,y
	ldd	6,s
	rora
	rorb
	ediv
	tfr	y,d
	ldy	8,s
	beq	dv_shifted
	cpy	#8
	blo	dv_sbit
	tfr	a,b
	clra
	leay	-8,y
	tbeq	y,dv_shifted
dv_sbit:
	lsrd
	dbne	y,dv_sbit
dv_shifted:
	subd	#1
; D = the quotient or one below it: remainder = dividend - D * divisor
	std	10,s
	ldy	0,s
	emul
	std	8,s
	ldd	10,s
	ldy	2,s
	emul
	pshy
	pshd
	ldd	10,s
	subd	2,s+
	std	8,s
	ldd	6,s
	sbcb	1,s
	sbca	2,s+
	subd	8,s
	std	4,s
	cpd	0,s
	blo	dv_bigq
	bhi	dv_fix
	ldd	6,s
	cpd	2,s
	blo	dv_bigq
dv_fix:
	ldd	6,s
	subd	2,s
	std	6,s
	ldd	4,s
	sbcb	1,s
	sbca	0,s
	std	4,s
	ldx	10,s
	inx
	stx	10,s
dv_bigq:
	movw	#0,8,s
	bra	dv_out
dv_less:
	movw	#0,8,s
	movw	#0,10,s
; quotient at 8, remainder at 4: the result the flags ask for
dv_out:
	brclr	12,s,#$40,dv_pick
	ldx	4,s
	ldd	6,s
	brclr	12,s,#$20,dv_rstore
	bsr	dv_neg
dv_rstore:
	ldy	13,s
	stx	0,y
	std	2,y
	bra	dv_quot
dv_pick:
	brset	12,s,#2,dv_rem
dv_quot:
	ldx	8,s
	ldd	10,s
	brclr	12,s,#$10,dv_done
	bsr	dv_neg
	bra	dv_done
dv_rem:
	ldx	4,s
	ldd	6,s
	brclr	12,s,#$20,dv_done
	bsr	dv_neg
dv_done:
	tst	12,s
	bmi	dv_tomem
	leas	13,s
	puly
	rts
dv_tomem:
	ldy	13,s
	stx	0,y
	std	2,y
	leas	15,s
	pulx
	puld
	rts
; X:D = -X:D
dv_neg:
	coma
	comb
	xgdx
	coma
	comb
	xgdx
	addd	#1
	bcc	dv_negd
	inx
dv_negd:
	rts
	end
