; size_t strspn(const char *s1, const char *s2)
;   s1 in D, s2 on the stack above the return address; returns the length
;   of the longest start of s1 made of characters of s2; Y is kept.
	xdef	_strspn
	switch	.text
_strspn:
	pshy
	pshd
	tfr	d,x
sp_next:
	ldaa	1,x+
	beq	sp_end
	ldy	6,s
sp_scan:
	ldab	1,y+
	beq	sp_end
	cba
	bne	sp_scan
	bra	sp_next
sp_end:
	dex
	tfr	x,d
	subd	0,s
	leas	2,s
	puly
	rts
	end
