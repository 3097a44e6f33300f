; void *memchr(const void *s, int c, size_t n)
;   s in D, c and n on the stack above the return address; returns the
;   address of the first byte of the n that equals (unsigned char)c, or a
;   null pointer; Y is kept.
	xdef	_memchr
	switch	.text
_memchr:
	pshy
	tfr	d,x
	ldy	6,s
	beq	mh_none
	ldaa	5,s
mh_loop:
	cmpa	1,x+
	beq	mh_found
	dbne	y,mh_loop
mh_none:
	clra
	clrb
	puly
	rts
mh_found:
	dex
	tfr	x,d
	puly
	rts
	end
