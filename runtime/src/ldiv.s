; Long division and remainder. Signed quotients round toward zero and a
; signed remainder takes the sign of the dividend, as in C. A divisor of 0
; ends the run with status 136.
;
; c_ldiv   X:D = X:D / (0,y)   signed        Y kept
; c_ludv   X:D = X:D / (0,y)   unsigned      Y kept
; c_lmod   X:D = X:D % (0,y)   signed        Y kept
; c_lumd   X:D = X:D % (0,y)   unsigned      Y kept
; c_lgdiv  (0,y) = (0,y) / X:D signed        X:D and Y kept
; c_lgudv  (0,y) = (0,y) / X:D unsigned      X:D and Y kept
; c_lgmod  (0,y) = (0,y) % X:D signed        X:D and Y kept
; c_lgumd  (0,y) = (0,y) % X:D unsigned      X:D and Y kept
; (compiled code and the optimiser count on the memory forms changing no
; register: the caller's X:D is saved above the frame and comes back)
;
; Frame (X = S): 0 remainder, 4 divisor, 8 dividend then quotient,
; 12 saved Y, 14 flags (1 signed, 2 remainder, $10 negate quotient,
; $20 negate remainder, $80 result to memory).
	xdef	c_ldiv,c_ludv,c_lmod,c_lumd,c_lgdiv,c_lgudv,c_lgmod,c_lgumd
	xref	__rtfail
	switch	.text
c_ldiv:
	movb	#1,1,-s
	bra	dv_reg
c_ludv:
	movb	#0,1,-s
	bra	dv_reg
c_lmod:
	movb	#3,1,-s
	bra	dv_reg
c_lumd:
	movb	#2,1,-s
dv_reg:
	pshy
	pshd
	pshx
	movw	2,y,2,-s
	movw	0,y,2,-s
	bra	dv_body
c_lgdiv:
	pshd
	pshx
	movb	#$81,1,-s
	bra	dv_mem
c_lgudv:
	pshd
	pshx
	movb	#$80,1,-s
	bra	dv_mem
c_lgmod:
	pshd
	pshx
	movb	#$83,1,-s
	bra	dv_mem
c_lgumd:
	pshd
	pshx
	movb	#$82,1,-s
dv_mem:
	pshy
	movw	2,y,2,-s
	movw	0,y,2,-s
	pshd
	pshx
dv_body:
	leas	-4,s
	tfr	s,x
	brclr	14,x,#1,dv_abs
	tst	8,x
	bpl	dv_npos
	bset	14,x,#$30
	ldd	#0
	subd	10,x
	std	10,x
	ldd	#0
	sbcb	9,x
	sbca	8,x
	std	8,x
dv_npos:
	tst	4,x
	bpl	dv_abs
	ldaa	14,x
	eora	#$10
	staa	14,x
	ldd	#0
	subd	6,x
	std	6,x
	ldd	#0
	sbcb	5,x
	sbca	4,x
	std	4,x
dv_abs:
	ldd	4,x
	bne	dv_ok
	ldd	6,x
	bne	dv_ok
	ldab	#136
	jmp	__rtfail
dv_ok:
	ldd	#0
	std	0,x
	std	2,x
	ldy	#32
dv_loop:
	lsl	11,x
	rol	10,x
	rol	9,x
	rol	8,x
	rol	3,x
	rol	2,x
	rol	1,x
	rol	0,x
	ldd	2,x
	subd	6,x
	pshd
	ldd	0,x
	sbcb	5,x
	sbca	4,x
	bcs	dv_no
	std	0,x
	puld
	std	2,x
	inc	11,x
	bra	dv_next
dv_no:
	leas	2,s
dv_next:
	dbne	y,dv_loop
	brset	14,x,#2,dv_rem
	movw	8,x,0,x
	movw	10,x,2,x
	brclr	14,x,#$10,dv_done
	bra	dv_neg
dv_rem:
	brclr	14,x,#$20,dv_done
dv_neg:
	ldd	#0
	subd	2,x
	std	2,x
	ldd	#0
	sbcb	1,x
	sbca	0,x
	std	0,x
dv_done:
	ldy	12,x
	tst	14,x
	bpl	dv_out
	movw	0,x,0,y
	movw	2,x,2,y
	leas	15,s
	pulx
	puld
	rts
dv_out:
	ldd	2,x
	ldx	0,x
	leas	15,s
	rts
	end
