; c_check: stack frame check called by a function's prologue.
;   in:  Y = lowest address of the new frame
;   out: returns with every register unchanged when Y is at or above
;        __memory (the end of the program's data, the stack's lower bound);
;        otherwise the run ends with status 139 (stack overflow).
	xdef	c_check
	xref	__memory,__rtfail
	switch	.text
c_check:
	cpy	#__memory
	blo	ck_over
	rts
ck_over:
	ldab	#139
	jmp	__rtfail
	end
