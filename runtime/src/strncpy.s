; char *strncpy(char *s1, const char *s2, size_t n)
;   s1 in D, s2 and n on the stack above the return address; copies at most
;   n characters of s2, then zeros up to n characters; returns s1; Y is kept.
	xdef	_strncpy
	switch	.text
_strncpy:
	pshy
	pshd
	tfr	d,x
	addd	8,s
	pshd
	ldy	8,s
	bra	sn_test
sn_loop:
	ldab	1,y+
	stab	1,x+
	beq	sn_pad
sn_test:
	cpx	0,s
	bne	sn_loop
sn_done:
	leas	2,s
	puld
	puly
	rts
sn_pad:
	pshx
	ldd	2,s
	subd	2,s+
	beq	sn_done
	tfr	d,y
	clrb
sn_zero:
	stab	1,x+
	dbne	y,sn_zero
	bra	sn_done
	end
