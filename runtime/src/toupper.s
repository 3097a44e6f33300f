; int toupper(int c)
;   c in D; a lower case letter becomes its upper case letter, every other
;   value (EOF too) comes back unchanged. X and Y are kept.
	xdef	_toupper
	switch	.text
_toupper:
	tsta
	bne	tu_out
	cmpb	#'a'
	blo	tu_out
	cmpb	#'z'
	bhi	tu_out
	subb	#32
tu_out:
	rts
	end
