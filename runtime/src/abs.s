; int abs(int i)     i in D, the result in D
; long labs(long l)  l in X:D, the result in X:D
; Y is kept.
	xdef	_abs,_labs
	xref	c_lneg
	switch	.text
_abs:
	tsta
	bpl	ab_out
	coma
	comb
	addd	#1
ab_out:
	rts
_labs:
	cpx	#0
	bpl	ab_out
	jmp	c_lneg
	end
