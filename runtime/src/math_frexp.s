; double frexp(double x, int *exp), double ldexp(double x, int exp) and
; their single forms (_ffrexp, _fldexp), exact: frexp gives the fraction
; in [0.5, 1) and the power of two (0 for a zero, an infinity or a NaN,
; which come back as they are); ldexp rounds a result below the normal
; range to nearest even and gives an infinity above it.
	xdef	_frexp,_ldexp,__ffrexp,__fldexp
	xref	__mfd1,__mff1
	switch	.text
_frexp:
	ldx	#k_frexp
	jmp	__mfd1
__ffrexp:
	ldy	#k_frexp
	jmp	__mff1
_ldexp:
	ldx	#k_ldexp
	jmp	__mfd1
__fldexp:
	ldy	#k_ldexp
	jmp	__mff1
; the second argument (the int or its pointer) into Y: from the kernel, at
; 28,s in the double frame and 22,s in the single one (offsets + 2 here)
fr_arg:
	ldy	30,s
	tstb
	beq	fa_d
	ldy	24,s
fa_d:
	rts
; the unpacked value at X: (0,y) = its power, E = -1 (finite values)
k_frexp:
	bsr	fr_arg
	ldd	#0
	tst	1,x
	bne	fr_st
	ldd	2,x
	addd	#1
	movw	#-1,2,x
fr_st:
	std	0,y
	rts
; E of the finite value at X raised by the int, within +-8192 (far beyond
; either range, so that the packing rounds or saturates)
k_ldexp:
	bsr	fr_arg
	tfr	y,d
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
