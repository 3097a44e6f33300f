; int atoi(const char *s)   s in D: leading white space, an optional sign
;                           and decimal digits; the result in D
; Y is kept.
	xdef	_atoi
	switch	.text
_atoi:
	pshy
	tfr	d,x
at_skip:
	ldab	0,x
	cmpb	#32
	beq	at_next
	cmpb	#9
	blo	at_sign
	cmpb	#13
	bhi	at_sign
at_next:
	inx
	bra	at_skip
at_sign:
	clra
	cmpb	#'-'
	bne	at_plus
	inca
	inx
	bra	at_start
at_plus:
	cmpb	#'+'
	bne	at_start
	inx
at_start:
	psha
	ldy	#0
at_digit:
	ldab	0,x
	subb	#'0'
	blo	at_end
	cmpb	#9
	bhi	at_end
	pshb
	tfr	y,d
	lsld
	pshd
	lsld
	lsld
	addd	2,s+
	addb	1,s+
	adca	#0
	tfr	d,y
	inx
	bra	at_digit
at_end:
	tfr	y,d
	tst	1,s+
	beq	at_out
	coma
	comb
	addd	#1
at_out:
	puly
	rts
	end
