; double frexp(double x, int *exp), double ldexp(double x, int exp) and
; their single forms (__ffrexp, __fldexp), exact: frexp gives the fraction
; in [0.5, 1) and the power of two (0 for a zero, an infinity or a NaN,
; which come back as they are); ldexp rounds a result below the normal
; range to nearest even and gives an infinity above it.
	xdef	_frexp,_ldexp,__ffrexp,__fldexp
	xref	__fpunpd,__fpunpf,__fppackd,__fppackf
	switch	.text
; frame of the double forms: 0 unpacked (12); return address 12, result
; pointer 14, x 16, the int or its pointer 24
_frexp:
	leas	-12,s
	tfr	s,x
	leay	16,s
	jsr	__fpunpd
	ldy	24,s
	bsr	fr_split
	ldy	14,s
	jsr	__fppackd
	leas	12,s
	rts
_ldexp:
	leas	-12,s
	tfr	s,x
	leay	16,s
	jsr	__fpunpd
	ldd	24,s
	bsr	ld_scale
	ldy	14,s
	jsr	__fppackd
	leas	12,s
	rts
; single forms: frame 0 unpacked, 12 x; return address 16, the int or
; its pointer 18
__ffrexp:
	leas	-16,s
	stx	12,s
	std	14,s
	tfr	s,x
	leay	12,s
	jsr	__fpunpf
	ldy	18,s
	bsr	fr_split
	bra	ld_fout
__fldexp:
	leas	-16,s
	stx	12,s
	std	14,s
	tfr	s,x
	leay	12,s
	jsr	__fpunpf
	ldd	18,s
	bsr	ld_scale
ld_fout:
	leay	12,s
	jsr	__fppackf
	ldx	12,s
	ldd	14,s
	leas	16,s
	rts
; the unpacked value at X: (0,y) = its power, E = -1 (finite values)
fr_split:
	ldd	#0
	tst	1,x
	bne	fr_st
	ldd	2,x
	addd	#1
	movw	#-1,2,x
fr_st:
	std	0,y
	rts
; E of the finite value at X raised by D, within +-8192 (far beyond
; either range, so that the packing rounds or saturates)
ld_scale:
	tst	1,x
	bne	ls_out
	cpd	#8192
	ble	ls_lo
	ldd	#8192
ls_lo:
	cpd	#-8192
	bge	ls_add
	ldd	#-8192
ls_add:
	addd	2,x
	std	2,x
ls_out:
	rts
	end
