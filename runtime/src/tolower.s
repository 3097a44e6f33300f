; int tolower(int c)
;   c in D; an upper case letter becomes its lower case letter, every other
;   value (EOF too) comes back unchanged. X and Y are kept.
	xdef	_tolower
	switch	.text
_tolower:
	tsta
	bne	tl_out
	cmpb	#'A'
	blo	tl_out
	cmpb	#'Z'
	bhi	tl_out
	addb	#32
tl_out:
	rts
	end
