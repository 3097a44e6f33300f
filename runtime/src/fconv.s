; Conversions between integers, floats and doubles (IEEE 754, rounding to
; nearest even; to integers toward zero, keeping the low bits of the
; integral part when out of range, 0 for infinities and NaNs).
; c_itod, c_uitod  D (int, unsigned int) -> double at (0,y)
; c_ltod, c_ultod  X:D (long, unsigned long) -> double at (0,y)
; c_ftod   X:D float -> double at (0,y); these keep every register
; c_dtof   double at (0,y) -> X:D float                      Y kept
; c_dtoi   double at (0,y) -> D, c_dtol -> X:D               Y kept, X too for dtoi
; c_itof, c_uitof  D -> X:D float; c_ltof, c_ultof X:D -> X:D float; Y kept
; c_ftoi   X:D float -> D; c_ftol -> X:D; Y kept
	xdef	c_itod,c_uitod,c_ltod,c_ultod,c_ftod,c_dtof,c_dtoi,c_dtol
	xdef	c_itof,c_uitof,c_ltof,c_ultof,c_ftoi,c_ftol
	xref	__fpunpd,__fpunpf,__fppackd,__fppackf,__fpadd,__fpsub,__fpmul,__fpdiv,__fpfroml,__fptol
	switch	.text
; int and unsigned int widen to long first.
; frame of the conversions to double: 0 value, 12 y, 14 x, 16 d
c_itod:
	pshx
	ldx	#0
	tsta
	bpl	it_pos
	dex
it_pos:
	bsr	c_ltod
	pulx
	rts
c_uitod:
	pshx
	ldx	#0
	bsr	c_ultod
	pulx
	rts
c_ltod:
	pshd
	pshx
	pshy
	leas	-12,s
	movw	14,s,4,s
	ldd	16,s
	std	6,s
	ldab	#1
	bra	i_tod
c_ultod:
	pshd
	pshx
	pshy
	leas	-12,s
	movw	14,s,4,s
	ldd	16,s
	std	6,s
	clrb
i_tod:
	tfr	s,x
	jsr	__fpfroml
	ldy	12,s
	jsr	__fppackd
	leas	12,s
	puly
	pulx
	puld
	rts
c_ftod:
	pshd
	pshx
	pshy
	leas	-12,s
	tfr	s,x
	leay	14,s
	jsr	__fpunpf
	ldy	12,s
	jsr	__fppackd
	leas	12,s
	puly
	pulx
	puld
	rts
c_dtof:
	pshy
	leas	-16,s
	tfr	s,x
	jsr	__fpunpd
	leay	12,s
	jsr	__fppackf
	ldx	12,s
	ldd	14,s
	leas	16,s
	puly
	rts
c_dtoi:
	pshx
	leas	-12,s
	tfr	s,x
	jsr	__fpunpd
	jsr	__fptol
	ldd	10,s
	leas	12,s
	pulx
	rts
c_dtol:
	leas	-12,s
	tfr	s,x
	jsr	__fpunpd
	jsr	__fptol
	ldx	8,s
	ldd	10,s
	leas	12,s
	rts
; frame of the conversions to float: 0 value, 12 result, 16 y
c_itof:
	ldx	#0
	tsta
	bpl	c_ltof
	dex
	bra	c_ltof
c_uitof:
	ldx	#0
	bra	c_ultof
c_ltof:
	pshy
	leas	-16,s
	stx	4,s
	std	6,s
	ldab	#1
	bra	i_tof
c_ultof:
	pshy
	leas	-16,s
	stx	4,s
	std	6,s
	clrb
i_tof:
	tfr	s,x
	jsr	__fpfroml
	leay	12,s
	jsr	__fppackf
	ldx	12,s
	ldd	14,s
	leas	16,s
	puly
	rts
c_ftoi:
c_ftol:
	pshy
	pshd
	pshx
	leas	-12,s
	tfr	s,x
	leay	12,s
	jsr	__fpunpf
	jsr	__fptol
	ldx	8,s
	ldd	10,s
	leas	16,s
	puly
	rts
	end
