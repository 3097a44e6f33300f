; int puts(const char *s)   s in D; sends the string and a line feed
;                           through putchar (the library's or the
;                           program's own, called as C calls it: D = the
;                           character as an unsigned char; D, X and Y may
;                           change in it); returns 0, or EOF as soon as
;                           putchar returns EOF (the rest is not sent).
;                           Y kept.
	xdef	_puts
	xref	_putchar
	switch	.text
_puts:
	pshy
	pshd
pt_loop:
	ldx	0,s
	ldab	1,x+
	beq	pt_nl
	stx	0,s
	clra
	jsr	_putchar
	cpd	#-1
	bne	pt_loop
	bra	pt_end
pt_nl:
	ldd	#10
	jsr	_putchar
	cpd	#-1
	beq	pt_end
	clra
	clrb
pt_end:
	leas	2,s
	puly
	rts
	end
