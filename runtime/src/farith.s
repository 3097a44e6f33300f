; Float and double arithmetic, IEEE 754, rounding to nearest even.
; Registers: a float in X:D has its high word in X; floats and doubles in
; memory are stored high byte first.
; c_fadd, c_fsub, c_fmul, c_fdiv      X:D = X:D op (0,y)          Y kept
; c_fgadd, c_fgsub, c_fgmul, c_fgdiv  (0,y) = (0,y) op X:D        X:D, Y kept
; c_dadd, c_dsub, c_dmul, c_ddiv      (0,x) = (0,x) op (0,y)      D, X, Y kept
	xdef	c_fadd,c_fsub,c_fmul,c_fdiv,c_fgadd,c_fgsub,c_fgmul,c_fgdiv
	xdef	c_dadd,c_dsub,c_dmul,c_ddiv
	xref	__fpunpd,__fpunpf,__fppackd,__fppackf,__fpadd,__fpsub,__fpmul,__fpdiv,__fpfroml,__fptol
	switch	.text
c_fadd:
	movw	#__fpadd,2,-s
	bra	f_reg
c_fsub:
	movw	#__fpsub,2,-s
	bra	f_reg
c_fmul:
	movw	#__fpmul,2,-s
	bra	f_reg
c_fdiv:
	movw	#__fpdiv,2,-s
f_reg:
	pshy
	pshd
	pshx
	leas	-24,s
	tfr	s,x
	leay	24,s
	jsr	__fpunpf
	leax	12,s
	ldy	28,s
	jsr	__fpunpf
	tfr	s,x
	leay	12,s
	jsr	[30,s]
	leay	24,s
	jsr	__fppackf
	leas	24,s
	pulx
	puld
	puly
	leas	2,s
	rts
c_fgadd:
	movw	#__fpadd,2,-s
	bra	f_mem
c_fgsub:
	movw	#__fpsub,2,-s
	bra	f_mem
c_fgmul:
	movw	#__fpmul,2,-s
	bra	f_mem
c_fgdiv:
	movw	#__fpdiv,2,-s
f_mem:
	pshy
	pshd
	pshx
	leas	-24,s
	tfr	s,x
	ldy	28,s
	jsr	__fpunpf
	leax	12,s
	leay	24,s
	jsr	__fpunpf
	tfr	s,x
	leay	12,s
	jsr	[30,s]
	ldy	28,s
	jsr	__fppackf
	leas	24,s
	pulx
	puld
	puly
	leas	2,s
	rts
c_dadd:
	movw	#__fpadd,2,-s
	bra	d_bin
c_dsub:
	movw	#__fpsub,2,-s
	bra	d_bin
c_dmul:
	movw	#__fpmul,2,-s
	bra	d_bin
c_ddiv:
	movw	#__fpdiv,2,-s
; frame: 0 left unpacked, 12 right unpacked, 24 Y, 26 X, 28 D, 30 operation
d_bin:
	pshd
	pshx
	pshy
	leas	-24,s
	tfr	s,x
	ldy	26,s
	jsr	__fpunpd
	leax	12,s
	ldy	24,s
	jsr	__fpunpd
	tfr	s,x
	leay	12,s
	jsr	[30,s]
	ldy	26,s
	jsr	__fppackd
	leas	24,s
	puly
	pulx
	puld
	leas	2,s
	rts
	end
