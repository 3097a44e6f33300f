; int strcmp(const char *s1, const char *s2)
;   s1 in D, s2 on the stack above the return address; returns the
;   difference of the first differing characters (as unsigned chars), or
;   0; Y is kept. Compares a word at a time.
	xdef	_strcmp
	switch	.text
_strcmp:
	pshy
	tfr	d,x
	ldy	4,s
sm_loop:
	ldd	2,x+
	cpd	2,y+
	bne	sm_diff
	tsta
	beq	sm_zero
	tstb
	bne	sm_loop
sm_zero:
	clra
	clrb
	puly
	rts
sm_diff:
	cmpa	-2,y
	bne	sm_high
	tsta
	beq	sm_zero
	ldab	-1,x
	clra
	subb	-1,y
	sbca	#0
	puly
	rts
sm_high:
	ldab	-2,x
	clra
	subb	-2,y
	sbca	#0
	puly
	rts
	end
