; size_t strcspn(const char *s1, const char *s2)
;   s1 in D, s2 on the stack above the return address; returns the length
;   of the longest start of s1 with no character of s2; Y is kept.
	xdef	_strcspn
	switch	.text
_strcspn:
	pshy
	pshd
	tfr	d,x
cs_next:
	ldaa	1,x+
	beq	cs_end
	ldy	6,s
cs_scan:
	ldab	1,y+
	beq	cs_next
	cba
	bne	cs_scan
cs_end:
	dex
	tfr	x,d
	subd	0,s
	leas	2,s
	puly
	rts
	end
