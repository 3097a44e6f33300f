; char *strrchr(const char *s, int c)
;   s in D, c on the stack above the return address; returns the address
;   of the last (char)c in s, the terminator included, or a null pointer;
;   Y is kept.
	xdef	_strrchr
	switch	.text
_strrchr:
	pshy
	tfr	d,x
	ldy	#0
	ldaa	5,s
sr_loop:
	ldab	1,x+
	cba
	bne	sr_next
	leay	-1,x
sr_next:
	tstb
	bne	sr_loop
	tfr	y,d
	puly
	rts
	end
