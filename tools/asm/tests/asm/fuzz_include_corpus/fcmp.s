A; Float and double comparisons. The condition codes answer every branch
; as for integers (Z equal, N xor V and C less); -0 equals +0; a NaN
; compares unequal and not less. Every register is kept.
; c_fcmp   X:D against (0,y)          c_fzmp  (0,y) against 0.0
; c_dcmp   (0,x) against (0,y)        c_dzmp  (0,y) against 0.0
	xdef	c_fcmp,c_fzmp,c_dcmp,c_dzmp
	switch	.text
; C set when the value at X (B bytes: 4 or 8) is a NaN; B, X kept
p_nan:
	ldaa	0,x
	anda	#$7f
	cmpa	#$7f
	bne	pn_no
	cmpb	#4
	bne	pn_d
	ldaa	1,x
	bpl	pn_no
	anda	#$7f
	oraa	2,x
	oraa	3,x
	bne	pn_yes
	bra	pn_no
pn_d:
	ldaa	1,x
	anda	#$f0
	cmpa	#$f0
	bne	pn_no
	ldaa	1,x
	anda	#$0f
	oraa	2,x
	oraa	3,x
	oraa	4,x
	oraa	5,x
	oraa	6,x
	oraa	7,x
	bne	pn_yes
pn_no:
	clc
	rts
pn_yes:
	sec
	rts
; compares the values at X and Y (B bytes): A = $ff less, 0 equal,
; 1 greater or unordered; X and Y kept
p_cmp:
	bsr	p_nan
	bcs	pc_gt
	exg	x,y
	bsr	p_nan
	exg	x,y
	bcs	pc_gt
	pshb
	clra
	psha
	clrb
pc_loop:
	ldaa	b,x
	tstb
	bne	pc_a
	anda	#$7f
pc_a:
	oraa	0,s
	staa	0,s
	ldaa	b,x
	tstb
	bne	pc_b
	anda	#$7f
pc_b:
	psha
	ldaa	b,y
	tstb
	bne	pc_c
	anda	#$7f
pc_c:
	cmpa	1,s+
	bne	pc_diff
	incb
	cmpb	1,s
	blo	pc_loop
	tst	0,s
	beq	pc_eq2
	ldaa	0,x
	eora	0,y
	bpl	pc_eq2
	bra	pc_bysign
pc_diff:
	ldab	#1
	bcs	pc_mag
	ldab	#$ff
pc_mag:
	ldaa	0,x
	eora	0,y
	bmi	pc_bysign
	tfr	b,a
	tst	0,x
	bpl	pc_out
	nega
pc_out:
	leas	2,s
	rts
pc_bysign:
	ldaa	#1
	tst	0,x
	bpl	pc_out
	ldaa	#$ff
	bra	pc_out
pc_eq2:
	clra
	bra	pc_out
pc_gt:
	ldaa	#1
	rts
; condition codes from the code in A
p_cc:
	tfr	ccr,b
	andb	#$f0
	tsta
	beq	pcc_eq
	bpl	pcc_set
	orab	#9
	bra	pcc_set
pcc_eq:
	orab	#4
pcc_set:
	tfr	b,ccr
	rts
c_fcmp:
	pshd
	pshx
	tfr	s,x
	ldab	#4
	jsr	p_cmp
	jsr	p_cc
	pulx
	puld
	rts
c_fzmp:
	pshd
	pshx
	movw	#0,2,-s
	movw	#0,2,-s
	ldab	#4
z_cmp:
	pshy
	tfr	y,x
	leay	2,s
	jsr	p_cmp
	jsr	p_cc
	puly
	leas	4,s
	pulx
	puld
	rts
c_dzmp:
	pshd
	pshx
	movw	#0,2,-s
	movw	#0,2,-s
	movw	#0,2,-s
	movw	#0,2,-s
	ldab	#8
	pshy
	tfr	y,x
	leay	2,s
	jsr	p_cmp
	jsr	p_cc
	puly
	leas	8,s
	pulx
	puld
	rts
c_dcmp:
	pshd
	ldab	#8
	jsr	p_cmp
	jsr	p_cc
	puld
	rts
	end
