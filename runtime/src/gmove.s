; HCS12X global block copy and global long bit-field store.
; c_gsmov   X = low 16 bits of the destination's global address and A its
;           bits 16-22, Y = count; the source global far pointer is on the
;           stack above the return address (low word, then the high byte
;           and a zero byte). Copies through GPAGE, restores GPAGE and
;           removes the source pointer. X, Y and D are kept.
; c_bfgput  Y = low 16 bits of the global address of a long bit-field's
;           storage (GPAGE already holds its high part), X:D = the value
;           (not shifted), followed by the field mask as two inline words
;           (high, low): the field's bits of the storage take the value's
;           low bits. Every register is kept.
	xdef	c_gsmov,c_bfgput
	xref	__bfmerge
	switch	.text
GPAGE:	equ	$10
c_gsmov:
	pshd
	pshy
	pshx
	ldab	GPAGE
	pshb
	psha
	tbeq	y,gs_done
gs_loop:
	movb	12,s,GPAGE
	pshx
	ldx	12,s
	gldab	1,x+
	stx	12,s
	pulx
	movb	0,s,GPAGE
	gstab	1,x+
	dbne	y,gs_loop
gs_done:
	movb	1,s,GPAGE
	leas	2,s
	pulx
	puly
	puld
	movw	0,s,4,s
	leas	4,s
	rts
c_bfgput:
	pshd
	pshx
	leas	-16,s
	gldd	0,y
	std	12,s
	gldd	2,y
	std	14,s
	jsr	__bfmerge
	ldd	12,s
	gstd	0,y
	ldd	14,s
	gstd	2,y
	leas	16,s
	pulx
	puld
	rts
	end
