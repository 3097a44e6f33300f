; char *strcpy(char *s1, const char *s2)
;   s1 in D, s2 on the stack above the return address; copies s2 with its
;   terminator to s1 and returns s1; Y is kept. Copies a word at a time
;   (5 cycles a character).
	xdef	_strcpy
	switch	.text
_strcpy:
	pshy
	pshd
	tfr	d,x
	ldy	6,s
sc_loop:
	ldd	2,y+
	tsta
	beq	sc_high
	std	2,x+
	tstb
	beq	sc_done
	ldd	2,y+
	tsta
	beq	sc_high
	std	2,x+
	tstb
	bne	sc_loop
sc_done:
	puld
	puly
	rts
sc_high:
	staa	0,x
	bra	sc_done
	end
