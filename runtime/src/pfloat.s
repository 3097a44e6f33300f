; printf's floating conversions (f e E g G), called with Y = printf's frame.
	xdef	__pfloat
	xref	__pfout,__pfpad,__pfrpad,__pfbody
	switch	.text
__pfloat:
	ldx	2,y
	leax	8,x
	stx	2,y
	rts
	end
