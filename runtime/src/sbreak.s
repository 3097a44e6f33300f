; void *sbreak(int n)
;   n in D: moves the break, the end of the heap, by n bytes (back for a
;   negative n) and returns the break before the move. The heap starts at
;   __memory, the end of the bss, and may grow up to __heapend, where the
;   stack's reserve begins (both from the link command file), and never
;   past the stack pointer; a move beyond these bounds, or below __memory,
;   moves nothing and returns a null pointer. X is changed, Y kept.
	xdef	_sbreak,__hbreak
	xref	__memory,__heapend
	switch	.bss
__hbreak:
	ds.b	2
	switch	.text
_sbreak:
	ldx	__hbreak
	bne	sb_have
	ldx	#__memory
sb_have:
	pshx
	tsta
	bmi	sb_down
	addd	0,s
	bcs	sb_fail
	cpd	#__heapend
	bhi	sb_fail
	tfr	s,x
	pshx
	cpd	2,s+
	bhi	sb_fail
sb_move:
	std	__hbreak
	puld
	rts
sb_down:
	addd	0,s
	bcc	sb_fail
	cpd	#__memory
	bhs	sb_move
sb_fail:
	leas	2,s
	clra
	clrb
	rts
	end
