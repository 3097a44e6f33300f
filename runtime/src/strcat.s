; char *strcat(char *s1, const char *s2)
;   s1 in D, s2 on the stack above the return address; copies s2 with its
;   terminator over the terminator of s1 and returns s1; Y is kept.
	xdef	_strcat
	switch	.text
_strcat:
	pshy
	pshd
	tfr	d,x
ca_end:
	ldd	2,x+
	tsta
	beq	ca_high
	tstb
	bne	ca_end
	dex
	bra	ca_copy
ca_high:
	leax	-2,x
ca_copy:
	ldy	6,s
ca_loop:
	ldd	2,y+
	tsta
	beq	ca_last
	std	2,x+
	tstb
	bne	ca_loop
ca_done:
	puld
	puly
	rts
ca_last:
	staa	0,x
	bra	ca_done
	end
