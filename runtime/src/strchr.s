; char *strchr(const char *s, int c)
;   s in D, c on the stack above the return address; returns the address
;   of the first (char)c in s, the terminator included, or a null pointer;
;   Y is kept.
	xdef	_strchr
	switch	.text
_strchr:
	tfr	d,x
	ldaa	3,s
sh_loop:
	ldab	1,x+
	cba
	beq	sh_found
	tstb
	bne	sh_loop
	clra
	clrb
	rts
sh_found:
	dex
	tfr	x,d
	rts
	end
