; Long bit-field routines. A long field's storage is 4 bytes, high byte
; first; the field mask follows the call as two inline words (high, low),
; and the routine returns behind them. The field's offset is the position
; of the mask's lowest set bit.
; c_bfget  X:D = the storage's 32 bits -> X:D = the field's value
;          (unsigned, moved down to bit 0). Y is kept.
; c_bfput  Y = address of the storage, X:D = the value (not shifted): the
;          field's bits take the value's low bits, the other bits stay.
;          Every register is kept.
	xdef	c_bfget,c_bfput
	switch	.text
c_bfget:
	pshd
	pshx
	ldx	4,s
	leax	4,x
	stx	4,s
	leas	-4,s
	movw	-4,x,0,s
	movw	-2,x,2,s
	ldd	4,s
	anda	0,s
	andb	1,s
	std	4,s
	ldd	6,s
	anda	2,s
	andb	3,s
	std	6,s
	ldd	0,s
	bne	bg_loop
	ldd	2,s
	beq	bg_done
bg_loop:
	brset	3,s,#1,bg_done
	lsr	0,s
	ror	1,s
	ror	2,s
	ror	3,s
	lsr	4,s
	ror	5,s
	ror	6,s
	ror	7,s
	bra	bg_loop
bg_done:
	leas	4,s
	pulx
	puld
	rts
c_bfput:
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
	bne	bp_shift
	ldd	6,s
	beq	bp_out
bp_shift:
	brset	3,s,#1,bp_merge
	lsr	0,s
	ror	1,s
	ror	2,s
	ror	3,s
	lsl	11,s
	rol	10,s
	rol	9,s
	rol	8,s
	bra	bp_shift
bp_merge:
	ldab	4,s
	comb
	pshb
	ldaa	0,y
	anda	1,s+
	ldab	8,s
	andb	4,s
	aba
	staa	0,y
	ldab	5,s
	comb
	pshb
	ldaa	1,y
	anda	1,s+
	ldab	9,s
	andb	5,s
	aba
	staa	1,y
	ldab	6,s
	comb
	pshb
	ldaa	2,y
	anda	1,s+
	ldab	10,s
	andb	6,s
	aba
	staa	2,y
	ldab	7,s
	comb
	pshb
	ldaa	3,y
	anda	1,s+
	ldab	11,s
	andb	7,s
	aba
	staa	3,y
bp_out:
	leas	12,s
	pulx
	puld
	rts
	end
