; char *strstr(const char *s1, const char *s2)
;   s1 in D, s2 on the stack above the return address; returns the address
;   of the first place where s2 stands in s1 (s1 for an empty s2), or a
;   null pointer; Y is kept.
	xdef	_strstr
	switch	.text
_strstr:
	pshy
	pshd
	tfr	d,x
	ldy	6,s
	ldaa	1,y+
	beq	ss_found
ss_first:
	ldab	1,x+
	beq	ss_none
	cba
	bne	ss_first
	stx	0,s
	ldy	6,s
	iny
ss_cmp:
	ldab	1,y+
	beq	ss_match
	cmpb	1,x+
	beq	ss_cmp
	tst	-1,x
	beq	ss_none
	ldx	0,s
	bra	ss_first
ss_match:
	ldd	0,s
	subd	#1
	bra	ss_out
ss_found:
	ldd	0,s
	bra	ss_out
ss_none:
	clra
	clrb
ss_out:
	leas	2,s
	puly
	rts
	end
