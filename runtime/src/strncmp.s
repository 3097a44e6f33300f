; int strncmp(const char *s1, const char *s2, size_t n)
;   s1 in D, s2 and n on the stack above the return address; compares at
;   most n characters as strcmp does, a word at a time, an odd last
;   character alone (never a byte beyond the n); Y is kept.
	xdef	_strncmp
	switch	.text
_strncmp:
	pshy
	tfr	d,x
	ldd	6,s
	andb	#$fe
	leay	d,x
	pshy
	ldy	6,s
	bra	sk_test
sk_loop:
	ldd	2,x+
	cpd	2,y+
	bne	sk_diff
	tsta
	beq	sk_zero
	tstb
	beq	sk_zero
sk_test:
	cpx	0,s
	bne	sk_loop
	ldab	9,s
	lsrb
	bcc	sk_zero
	ldab	0,x
	clra
	subb	0,y
	sbca	#0
	bra	sk_out
sk_zero:
	clra
	clrb
sk_out:
	leas	2,s
	puly
	rts
sk_diff:
	cmpa	-2,y
	bne	sk_high
	tsta
	beq	sk_zero
	ldab	-1,x
	clra
	subb	-1,y
	sbca	#0
	bra	sk_out
sk_high:
	ldab	-2,x
	clra
	subb	-2,y
	sbca	#0
	bra	sk_out
	end
