; char *strpbrk(const char *s1, const char *s2)
;   s1 in D, s2 on the stack above the return address; returns the address
;   of the first character of s1 that is in s2, or a null pointer; Y is
;   kept.
	xdef	_strpbrk
	switch	.text
_strpbrk:
	pshy
	tfr	d,x
pb_next:
	ldaa	1,x+
	beq	pb_none
	ldy	4,s
pb_scan:
	ldab	1,y+
	beq	pb_next
	cba
	bne	pb_scan
	dex
	tfr	x,d
	puly
	rts
pb_none:
	clra
	clrb
	puly
	rts
	end
