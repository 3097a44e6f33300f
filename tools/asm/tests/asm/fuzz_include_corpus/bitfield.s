"; Long bit-field routines. A long field's storage is 4 bytes, high byte
; first; the field mask follows the call as two inline words (high, low),
; and the routine returns behind them. The field's offset is the position
; of the mask's lowest set bit.
; c_bfget  X:D = the storage's 32 bits -> X:D = the field's value
;          (unsigned, moved down to bit 0). Y is kept.
; c_bfput  Y = address of the storage, X:D = the value (not shifted): the
;          field's bits take the value's low bits, the other bits stay.
;          Every register is kept.
; __bfmerge the store of c_bfput, c_eewbfx and c_bfgput, which differ only
;          in how they read and write the storage. Called at once by the
;          routine that the compiled code called, after pshd, pshx and
;          leas -16,s (its work area W at 0,s), with the storage's 4 bytes
;          copied to W+12: makes the routine return behind the inline mask
;          and leaves at W+12 the storage with the field's bits replaced.
;          W+0 is a shifted copy of the mask, W+4 the mask, W+8 the value.
;          Y is kept.
	xdef	c_bfget,c_bfput,__bfmerge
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
	leas	-16,s
	movw	0,y,12,s
	movw	2,y,14,s
	jsr	__bfmerge
	movw	12,s,0,y
	movw	14,s,2,y
	leas	16,s
	pulx
	puld
	rts
; W is at 2,s here; the value at 18,s (X) and 20,s (D), the mask behind
; the return address at 22,s.
__bfmerge:
	ldx	22,s
	leax	4,x
	stx	22,s
	movw	-4,x,6,s
	movw	-2,x,8,s
	movw	-4,x,2,s
	movw	-2,x,4,s
	ldd	18,s
	std	10,s
	ldd	20,s
	std	12,s
	ldd	6,s
	bne	bm_shift
	ldd	8,s
	beq	bm_out
bm_shift:
	brset	5,s,#1,bm_merge
	lsr	2,s
	ror	3,s
	ror	4,s
	ror	5,s
	lsl	13,s
	rol	12,s
	rol	11,s
	rol	10,s
	bra	bm_shift
; byte by byte: storage = storage & ~mask | value & mask (W+0 counts)
bm_merge:
	movb	#4,2,s
	leax	2,s
bm_byte:
	ldaa	4,x
	tfr	a,b
	andb	8,x
	coma
	anda	12,x
	aba
	staa	12,x
	inx
	dec	2,s
	bne	bm_byte
bm_out:
	rts
	end
