; Double moves.
; c_dneg   (0,y) = -(0,y)             c_dtod  (0,x) = (0,y)
; c_dtos   pushes the double at (0,y) onto the stack (8 bytes, left there
;          for the caller)
; Every register is kept.
	xdef	c_dneg,c_dtod,c_dtos
	switch	.text
c_dneg:
	psha
	ldaa	0,y
	eora	#$80
	staa	0,y
	pula
	rts
c_dtod:
	movw	0,y,0,x
	movw	2,y,2,x
	movw	4,y,4,x
	movw	6,y,6,x
	rts
c_dtos:
	leas	-8,s
	movw	8,s,0,s
	movw	0,y,2,s
	movw	2,y,4,s
	movw	4,y,6,s
	movw	6,y,8,s
	rts
	end
