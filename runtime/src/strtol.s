; Text to integers.
; long strtol(const char *nptr, char **endptr, int base)
; unsigned long strtoul(const char *nptr, char **endptr, int base)
;     nptr in D, endptr and base on the stack above the return address; the
;     result in X:D; Y is kept. White space, an optional sign, then digits
;     of the base (2-36; letters from 10 on, either case); base 0 reads
;     "0x" or "0X" as hexadecimal, a leading 0 as octal, else decimal, and
;     base 16 skips a "0x" too (taken only when a hexadecimal digit
;     follows). Out of range, strtol gives LONG_MAX or LONG_MIN and strtoul
;     ULONG_MAX; strtoul negates the value after a minus sign. *endptr
;     (unless endptr is null) gets the address after the last digit, or
;     nptr when there is none (or the base is not 0 or 2-36: result 0).
; long atol(const char *s)  strtol(s, 0, 10)
; For scanf:
; __stdig   B = the value of the digit character in B (0-9, letters 10-35),
;           $ff for any other character; A, X and Y kept
; __stacc   the 32-bit value at X times A plus B; C set when it overflows
;           32 bits (the value is then its low bits); X and Y kept
; __stres   X:D = the value at X as the bytes after it say: 4,x a minus
;           sign, 5,x overflow, 6,x signed (strtol's limits, else
;           strtoul's); Y kept
	xdef	_strtol,_strtoul,_atol,__stdig,__stacc,__stres
	switch	.text
V:	equ	0		; value (4)
NEG:	equ	4		; minus sign
OVF:	equ	5		; overflow
SGN:	equ	6		; strtol
BASE:	equ	7
END:	equ	8		; the end pointer
FR:	equ	10		; above it: Y, return address, endptr, base
_atol:
	ldx	#10
	pshx
	ldx	#0
	pshx
	bsr	_strtol
	leas	4,s
	rts
_strtol:
	pshy
	leas	-FR,s
	movb	#1,SGN,s
	bra	st_go
_strtoul:
	pshy
	leas	-FR,s
	clr	SGN,s
st_go:
	tfr	d,x
	std	END,s
	movw	#0,V,s
	movw	#0,V+2,s
	clr	NEG,s
	clr	OVF,s
	ldd	FR+6,s
	cpd	#36
	bhi	st_end
	cmpb	#1
	beq	st_end
	stab	BASE,s
st_ws:
	ldab	0,x
	cmpb	#' '
	beq	st_wsn
	cmpb	#9
	blo	st_sign
	cmpb	#13
	bhi	st_sign
st_wsn:
	inx
	bra	st_ws
st_sign:
	cmpb	#'-'
	bne	st_plus
	inc	NEG,s
	bra	st_signed
st_plus:
	cmpb	#'+'
	bne	st_prefix
st_signed:
	inx
st_prefix:
	ldaa	BASE,s
	ldab	0,x
	cmpb	#'0'
	bne	st_dec
	ldab	1,x
	orab	#$20
	cmpb	#'x'
	bne	st_oct
	tsta
	beq	st_hex
	cmpa	#16
	bne	st_digits
st_hex:
	ldab	2,x
	bsr	__stdig
	cmpb	#16
	bhs	st_oct
	inx
	inx
	movb	#16,BASE,s
	bra	st_digits
st_oct:
	tsta
	bne	st_digits
	movb	#8,BASE,s
	bra	st_digits
st_dec:
	tsta
	bne	st_digits
	movb	#10,BASE,s
st_digits:
	ldab	0,x
	bsr	__stdig
	cmpb	BASE,s
	bhs	st_end
	inx
	stx	END,s
	ldaa	BASE,s
	pshx
	leax	2,s
	bsr	__stacc
	pulx
	bcc	st_digits
	movb	#1,OVF,s
	bra	st_digits
st_end:
	ldx	FR+4,s
	beq	st_result
	ldd	END,s
	std	0,x
st_result:
	leax	V,s
	bsr	__stres
	leas	FR,s
	puly
	rts

__stres:
	pshy
	tfr	x,y
	ldx	V,y
	ldd	V+2,y
	tst	OVF,y
	bne	rs_over
	tst	SGN,y
	bne	rs_signed
	tst	NEG,y
	beq	rs_out
	bra	rs_neg
rs_signed:
	tst	NEG,y
	bne	rs_minus
	cpx	#$8000
	blo	rs_out
	bra	rs_clamp
rs_minus:
	cpx	#$8000
	blo	rs_neg
	bne	rs_clamp
	tbne	d,rs_clamp
rs_neg:
	coma
	comb
	exg	d,x
	coma
	comb
	exg	d,x
	addd	#1
	bne	rs_out
	inx
	bra	rs_out
rs_over:
	tst	SGN,y
	bne	rs_clamp
	ldx	#$ffff
	tfr	x,d
	bra	rs_out
rs_clamp:
	ldx	#$7fff
	ldd	#$ffff
	tst	NEG,y
	beq	rs_out
	ldx	#$8000
	clra
	clrb
rs_out:
	puly
	rts

__stdig:
	subb	#'0'
	cmpb	#9
	bls	dg_out
	subb	#'A'-'0'
	cmpb	#25
	bls	dg_letter
	subb	#'a'-'A'
	cmpb	#25
	bls	dg_letter
	ldab	#$ff
	rts
dg_letter:
	addb	#10
dg_out:
	rts

__stacc:
	pshy
	pshd
	clra
	ldab	0,s
	tfr	d,y
	ldd	2,x
	emul
	addb	1,s
	adca	#0
	std	2,x
	bcc	ac_low
	iny
ac_low:
	pshy
	clra
	ldab	2,s
	tfr	d,y
	ldd	0,x
	emul
	addd	0,s
	std	0,x
	bcs	ac_over
	tbne	y,ac_over
	leas	4,s
	puly
	clc
	rts
ac_over:
	leas	4,s
	puly
	sec
	rts
	end
