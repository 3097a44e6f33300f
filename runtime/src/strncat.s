; char *strncat(char *s1, const char *s2, size_t n)
;   s1 in D, s2 and n on the stack above the return address; appends at
;   most n characters of s2 and a terminator to s1; returns s1; Y is kept.
	xdef	_strncat
	switch	.text
_strncat:
	pshy
	pshd
	tfr	d,x
nc_end:
	tst	1,x+
	bne	nc_end
	dex
	ldd	6,s
	addd	8,s
	pshd
	ldy	8,s
nc_loop:
	cpy	0,s
	beq	nc_term
	ldab	1,y+
	stab	1,x+
	bne	nc_loop
	bra	nc_done
nc_term:
	clr	0,x
nc_done:
	leas	2,s
	puld
	puly
	rts
	end
