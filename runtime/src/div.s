; div_t div(int num, int den)
; ldiv_t ldiv(long num, long den)
;   the quotient (rounded toward zero) and the remainder (with the sign of
;   num), as C's / and %. The caller passes the address of the result
;   above the return address, then num and den; the address comes back in
;   D. Y is kept. ldiv's divisor 0 ends the run as long division does.
	xdef	_div,_ldiv
	xref	__ldivqr
	switch	.text
_div:
	ldd	4,s
	ldx	6,s
	idivs
	pshy
	ldy	4,s
	stx	0,y
	std	2,y
	tfr	y,d
	puly
	rts
_ldiv:
	pshy
	ldx	6,s
	ldd	8,s
	leay	10,s
	jsr	__ldivqr
	ldy	4,s
	stx	0,y
	std	2,y
	movw	10,s,4,y
	movw	12,s,6,y
	tfr	y,d
	puly
	rts
	end
