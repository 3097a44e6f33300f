; int strncmp(const char *s1, const char *s2, size_t n)
;   s1 in D, s2 and n on the stack above the return address; compares at
;   most n characters as strcmp does; Y is kept.
	xdef	_strncmp
	switch	.text
_strncmp:
	pshy
	tfr	d,x
	addd	6,s
	pshd
	ldy	6,s
	bra	sk_test
sk_loop:
	ldaa	1,x+
	cmpa	1,y+
	bne	sk_diff
	tsta
	beq	sk_zero
sk_test:
	cpx	0,s
	bne	sk_loop
sk_zero:
	clra
	clrb
	bra	sk_out
sk_diff:
	ldab	-1,x
	clra
	subb	-1,y
	sbca	#0
sk_out:
	leas	2,s
	puly
	rts
	end
