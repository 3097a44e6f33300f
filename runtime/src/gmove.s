; HCS12X global block copy and global long bit-field store.
; c_gsmov   X = low 16 bits of the destination's global address and A its
;           bits 16-22, Y = count; the source global far pointer is on the
;           stack above the return address (low word, then the high byte
;           and a zero byte). Copies through GPAGE, restores GPAGE and
;           removes the source pointer. X and Y are kept; D is not.
; c_bfgput  Y = low 16 bits of the global address of a long bit-field's
;           storage (GPAGE already holds its high part), X:D = the value
;           (not shifted), followed by the field mask as two inline words
;           (high, low): the field's bits of the storage take the value's
;           low bits. Every register is kept.
	xdef	c_gsmov,c_bfgput
	switch	.text
GPAGE:	equ	$10
c_gsmov:
	pshy
	pshx
	ldab	GPAGE
	pshb
	psha
	tbeq	y,gs_done
gs_loop:
	movb	10,s,GPAGE
	pshx
	ldx	10,s
	gldab	1,x+
	stx	10,s
	pulx
	movb	0,s,GPAGE
	gstab	1,x+
	dbne	y,gs_loop
gs_done:
	movb	1,s,GPAGE
	leas	2,s
	pulx
	puly
	movw	0,s,4,s
	leas	4,s
	rts
c_bfgput:
	pshd
	pshx
	ldx	4,s
	leax	4,x
	stx	4,s
	leas	-12,s
	movw	-4,x,4,s
	movw	-2,x,6,s
	movw	4,s,0,s
	movw	6,s,2,s
	movw	12,s,8,s
	movw	14,s,10,s
	ldd	4,s
	bne	gp_shift
	ldd	6,s
	beq	gp_out
gp_shift:
	brset	3,s,#1,gp_merge
	lsr	0,s
	ror	1,s
	ror	2,s
	ror	3,s
	lsl	11,s
	rol	10,s
	rol	9,s
	rol	8,s
	bra	gp_shift
gp_merge:
	ldab	4,s
	comb
	pshb
	gldaa	0,y
	anda	1,s+
	ldab	8,s
	andb	4,s
	aba
	gstaa	0,y
	ldab	5,s
	comb
	pshb
	gldaa	1,y
	anda	1,s+
	ldab	9,s
	andb	5,s
	aba
	gstaa	1,y
	ldab	6,s
	comb
	pshb
	gldaa	2,y
	anda	1,s+
	ldab	10,s
	andb	6,s
	aba
	gstaa	2,y
	ldab	7,s
	comb
	pshb
	gldaa	3,y
	anda	1,s+
	ldab	11,s
	andb	7,s
	aba
	gstaa	3,y
gp_out:
	leas	12,s
	pulx
	puld
	rts
	end
