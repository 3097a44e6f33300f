; Long and far pointer comparisons. Each sets the condition codes as a
; subtraction of the second operand from the first would on 32 bits, so
; that any branch follows: Z equal, N xor V signed less, C unsigned less.
; Every register is kept.
; c_lcmp   X:D against (0,y)
; c_lzmp   (0,y) against 0
; c_lrzmp  X:D against 0
; c_pcmp   far pointer X:D (X offset, A page) against the far pointer at
;          (0,y) (offset word, then page byte): page first, then offset,
;          both unsigned; N xor V follows C.
	xdef	c_lcmp,c_lzmp,c_lrzmp,c_pcmp
	switch	.text
c_lcmp:
	pshd
	pshx
	subd	2,y
	tfr	d,x
	ldd	0,s
	sbcb	1,y
	sbca	0,y
	pshc
	cpd	#0
	bne	lc_nz
	cpx	#0
	bne	lc_nz
	bset	0,s,#4
	bra	lc_out
lc_nz:
	bclr	0,s,#4
lc_out:
	pulc
	pulx
	puld
	rts
c_lzmp:
	pshd
	clc
	ldd	0,y
	bne	lz_out
	ldd	2,y
	andcc	#$f7
lz_out:
	puld
	rts
c_lrzmp:
	cpx	#0
	bne	lr_out
	cpd	#0
	andcc	#$f7
lr_out:
	rts
c_pcmp:
	pshd
	pshx
	cmpa	2,y
	bne	pc_flags
	cpx	0,y
pc_flags:
	pshc
	bclr	0,s,#$0a
	brclr	0,s,#1,pc_out
	bset	0,s,#8
pc_out:
	pulc
	pulx
	puld
	rts
	end
