; size_t strxfrm(char *s1, const char *s2, size_t n)
;   s1 in D, s2 and n on the stack above the return address. In the "C"
;   locale a string is its own transform: copies s2 with its terminator
;   to s1 when that fits in n characters; returns the length of s2 either
;   way. Y is kept.
	xdef	_strxfrm
	xref	_strlen,_memcpy
	switch	.text
_strxfrm:
	pshd
	ldd	4,s
	jsr	_strlen
	cpd	6,s
	bhs	sx_out
	pshd
	addd	#1
	pshd
	ldd	8,s
	pshd
	ldd	6,s
	jsr	_memcpy
	leas	4,s
	puld
sx_out:
	leas	2,s
	rts
	end
