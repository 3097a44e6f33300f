; The floating conversions f, e, E, g, G of printf's engine, called with Y =
; its frame (see pformat.s) and the double argument at the argument pointer
; (a single in mode 1, for programs compiled with -f).
;
; The value is scaled into [1, 10) with the unpacked 64-bit arithmetic of
; the float routines (powers of ten of 64-bit precision), then digits are
; taken from its 64-bit fraction and rounded to nearest even (17
; significant digits, further ones written as zeros). Precisions above 40
; count as 40. An infinity or a NaN is written with its sign, or the
; sign the + or space flag asks for, as the other values are.
;
; Frame (S): 0 the value (unpacked, 12 bytes), 12 a power of ten, 24 the
; decimal exponent, 26 digit count, 27 digit index, 28 precision, 30 shown
; precision, 32 digits (64), 96 printf's Y, 98 write pointer, 100 text,
; 460 integer digits in reverse (20), 480 their count, 481 exact mode.
;
; A value from 1 to 2^64 is not scaled: its integer digits come from the
; integer itself and the others from its exact binary fraction, so every
; digit and every tie is exact: up to 60 digits (20 integer digits and 40
; decimals) are generated for it, 20 for a scaled value.
	xdef	__pfloat
	xref	__pfout,__pfpad,__pfrpad,__fpunpd,__fpunpf,__fpmul,__fpdiv,__fpshl,__fpshr
	xref	__pow10,__tpow10
	switch	.text
U1:	equ	0
U2:	equ	12
E10:	equ	24
ND:	equ	26
IX:	equ	27
PREC:	equ	28
SHOWN:	equ	30
DIG:	equ	32
SAVY:	equ	96
WPTR:	equ	98
BUF:	equ	100
TD:	equ	460
TL:	equ	480
MODE:	equ	481
FR:	equ	482
PMODE:	equ	72		; printf's frame: the mode (1: singles)
__pfloat:
	leas	-FR,s
	sts	pl_base
	sty	SAVY,s
	leax	BUF,s
	stx	WPTR,s
	ldx	2,y
	pshx
	leax	8,x
	brclr	PMODE,y,#1,pl_arg
	leax	-4,x
pl_arg:
	stx	2,y
	pulx
	clr	44,y
	ldab	#'-'
	tst	0,x
	bmi	pl_sign
	ldab	#'+'
	brset	6,y,#2,pl_sign
	ldab	#' '
	brclr	6,y,#4,pl_nosign
pl_sign:
	stab	42,y
	ldaa	#1
	staa	44,y
pl_nosign:
	ldd	#6
	brclr	6,y,#$80,pl_p1
	ldd	10,y
pl_p1:
	cpd	#40
	bls	pl_p2
	ldd	#40
pl_p2:
	std	PREC,s
	brset	PMODE,y,#1,pl_single
	tfr	x,y
	leax	U1,s
	jsr	__fpunpd
	bra	pl_value
pl_single:
	tfr	x,y
	leax	U1,s
	jsr	__fpunpf
pl_value:
	clr	U1,s
	ldy	SAVY,s
	ldaa	U1+1,s
	cmpa	#2
	lbhs	pl_special
	ldab	45,y
	orab	#$20
	cmpb	#'e'
	lbeq	pl_e
	cmpb	#'f'
	lbeq	pl_f
; g: P significant digits, then the f or the e layout
	ldd	PREC,s
	bne	pg_1
	ldd	#1
	std	PREC,s
pg_1:
	jsr	pl_scale
	ldd	PREC,s
	jsr	pl_cap
	jsr	pl_gen
	ldd	E10,s
	cpd	#-4
	lblt	pg_e
	cpd	PREC,s
	lbge	pg_e
	ldd	PREC,s
	subd	#1
	subd	E10,s
	std	SHOWN,s
	ldy	SAVY,s
	brset	6,y,#$10,pg_f
pg_strip:
	ldd	SHOWN,s
	beq	pg_f
	coma
	comb
	addd	#1
	jsr	pl_digit
	cmpb	#'0'
	bne	pg_f
	ldd	SHOWN,s
	subd	#1
	std	SHOWN,s
	bra	pg_strip
pg_f:
	jsr	pl_flay
	lbra	pl_out
pg_e:
	ldd	PREC,s
	subd	#1
	std	SHOWN,s
	ldy	SAVY,s
	brset	6,y,#$10,pg_e2
pg_estrip:
	ldd	SHOWN,s
	beq	pg_e2
	jsr	pl_edigit
	cmpb	#'0'
	bne	pg_e2
	ldd	SHOWN,s
	subd	#1
	std	SHOWN,s
	bra	pg_estrip
pg_e2:
	jsr	pl_elay
	lbra	pl_out
; e: precision + 1 significant digits
pl_e:
	jsr	pl_scale
	ldd	PREC,s
	std	SHOWN,s
	addd	#1
	jsr	pl_cap
	jsr	pl_gen
	jsr	pl_elay
	lbra	pl_out
; f: digits down to the precision's place
pl_f:
	jsr	pl_scale
	ldd	PREC,s
	std	SHOWN,s
	addd	E10,s
	addd	#1
	bmi	pf_none
	beq	pf_half
	jsr	pl_cap
	jsr	pl_gen
	bra	pf_lay
pf_half:
	clr	ND,s
	ldd	U1+2,s
	cpd	#2
	blt	pf_lay
	bgt	pf_one
	ldd	U1+4,s
	cpd	#$a000
	bhi	pf_one
	blo	pf_lay
	ldd	U1+6,s
	bne	pf_one
	ldd	U1+8,s
	bne	pf_one
	ldd	U1+10,s
	beq	pf_lay
pf_one:
	ldab	#'1'
	stab	DIG,s
	ldaa	#1
	staa	ND,s
	ldd	E10,s
	addd	#1
	std	E10,s
	bra	pf_lay
pf_none:
	clr	ND,s
pf_lay:
	jsr	pl_flay
	lbra	pl_out

pl_special:
	ldx	#t_inf
	cmpa	#2
	beq	ps_1
	ldx	#t_nan
ps_1:
	ldaa	#3
ps_2:
	ldab	1,x+
	tst	12,y
	beq	ps_3
	andb	#$df
ps_3:
	pshx
	psha
	ldx	WPTR+3,s
	stab	1,x+
	stx	WPTR+3,s
	pula
	pulx
	deca
	bne	ps_2
	bclr	6,y,#8
	lbra	pl_out
t_inf:	dc.b	"inf"
t_nan:	dc.b	"nan"

; B appended to the text (the helpers find the frame through pl_base)
pl_put:
	pshy
	ldy	pl_base
	ldx	WPTR,y
	stab	1,x+
	stx	WPTR,y
	puly
	rts

; digit of the place 10^D (D negative below the point) in B
pl_digit:
	pshy
	ldy	pl_base
	pshd
	ldd	E10,y
	subd	2,s+
	bmi	pd_zero
	tsta
	bne	pd_zero
	cmpb	ND,y
	bhs	pd_zero
	leax	DIG,y
	ldab	b,x
	puly
	rts
pd_zero:
	ldab	#'0'
	puly
	rts
; digit D (0 the first) of the e layout in B
pl_edigit:
	pshy
	ldy	pl_base
	tsta
	bne	pd_zero
	cmpb	ND,y
	bhs	pd_zero
	leax	DIG,y
	ldab	b,x
	puly
	rts

; f layout: places from max(E10, 0) down to -SHOWN
pl_flay:
	ldy	pl_base
	ldd	E10,y
	bpl	fl_top
	ldd	#0
fl_top:
	pshd
fl_loop:
	ldd	0,s
	jsr	pl_digit
	jsr	pl_put
	ldd	0,s
	bne	fl_next
	ldy	pl_base
	ldd	SHOWN,y
	bne	fl_point
	ldy	SAVY,y
	brclr	6,y,#$10,fl_next
fl_point:
	ldab	#'.'
	jsr	pl_put
fl_next:
	ldd	0,s
	subd	#1
	std	0,s
	ldy	pl_base
	addd	SHOWN,y
	bpl	fl_loop
	leas	2,s
	rts

; e layout: d.ddd, then e, the sign and at least two exponent digits
pl_elay:
	ldd	#0
	jsr	pl_edigit
	jsr	pl_put
	ldy	pl_base
	ldd	SHOWN,y
	bne	el_point
	ldy	SAVY,y
	brclr	6,y,#$10,el_exp
el_point:
	ldab	#'.'
	jsr	pl_put
	ldd	#1
el_loop:
	ldy	pl_base
	cpd	SHOWN,y
	bhi	el_exp
	pshd
	jsr	pl_edigit
	jsr	pl_put
	puld
	addd	#1
	bra	el_loop
el_exp:
	ldy	pl_base
	ldy	SAVY,y
	ldab	#'e'
	tst	12,y
	beq	el_1
	ldab	#'E'
el_1:
	jsr	pl_put
	ldy	pl_base
	ldd	E10,y
	bpl	el_pos
	coma
	comb
	addd	#1
	pshd
	ldab	#'-'
	bra	el_3
el_pos:
	pshd
	ldab	#'+'
el_3:
	jsr	pl_put
	puld
	ldx	#100
	idiv
	pshd
	tfr	x,d
	tstb
	beq	el_4
	addb	#'0'
	jsr	pl_put
el_4:
	puld
	ldx	#10
	idiv
	pshd
	tfr	x,d
	addb	#'0'
	jsr	pl_put
	puld
	addb	#'0'
	jsr	pl_put
	rts

; D = the count of digits asked for, at most 60 for a value taken exactly
; (exact mode), else at most 20; X and Y kept
pl_cap:
	pshy
	ldy	pl_base
	tst	MODE,y
	puly
	bne	cap_exact
	cpd	#20
	bls	cap_done
	ldd	#20
cap_done:
	rts
cap_exact:
	cpd	#60
	bls	cap_done
	ldd	#60
	rts

; scales the value into [1, 10) and sets E10 (0 for a zero)
pl_scale:
	ldy	pl_base
	ldd	#0
	std	E10,y
	clr	MODE,y
	ldaa	U1+1,y
	cmpa	#1
	beq	sc_done
	ldd	U1+2,y
	lbmi	sc_scaled
	cpd	#63
	lbls	sc_exact
sc_scaled:
	ldd	U1+2,y
	ldy	#19728
	emuls
	tfr	y,d
	ldy	pl_base
	std	E10,y
	tsta
	bpl	sc_pos
	coma
	comb
	addd	#1
sc_pos:
	leax	U2,y
	jsr	__pow10
	ldy	pl_base
	ldd	E10,y
	leax	U1,y
	leay	U2,y
	tsta
	bmi	sc_mul
	jsr	__fpdiv
	bra	sc_adj
sc_mul:
	jsr	__fpmul
sc_adj:
	ldy	pl_base
	ldd	U1+2,y
	bpl	sc_hi
	leax	U2,y
	ldy	#__tpow10
	jsr	pl_load
	tfr	x,y
	ldx	pl_base
	jsr	__fpmul
	ldy	pl_base
	ldd	E10,y
	subd	#1
	std	E10,y
	bra	sc_adj
sc_hi:
	cpd	#3
	blt	sc_done
	bgt	sc_div
	ldaa	U1+4,y
	cmpa	#$a0
	blo	sc_done
sc_div:
	leax	U2,y
	ldy	#__tpow10
	jsr	pl_load
	tfr	x,y
	ldx	pl_base
	jsr	__fpdiv
	ldy	pl_base
	ldd	E10,y
	addd	#1
	std	E10,y
	bra	sc_adj
sc_done:
	rts

; 1 <= value < 2^64: the integer part's digits into TD (reverse), TL of
; them, E10 = TL - 1; the fraction left in U1 as 4.60 fixed point
sc_exact:
	ldaa	#1
	staa	MODE,y
	ldd	U1+4,y
	std	U2+4,y
	ldd	U1+6,y
	std	U2+6,y
	ldd	U1+8,y
	std	U2+8,y
	ldd	U1+10,y
	std	U2+10,y
	ldd	#63
	subd	U1+2,y
	leax	U2,y
	tstb
	beq	se_int
se_shr:
	jsr	__fpshr
	decb
	bne	se_shr
se_int:
	ldab	U1+3,y
	incb
	leax	U1,y
se_shl:
	jsr	__fpshl
	decb
	bne	se_shl
	jsr	__fpshr
	jsr	__fpshr
	jsr	__fpshr
	jsr	__fpshr
	clr	TL,y
se_digit:
	jsr	se_div10
	ldy	pl_base
	addb	#'0'
	ldaa	TL,y
	leax	TD,y
	stab	a,x
	inc	TL,y
	ldd	U2+4,y
	bne	se_digit
	ldd	U2+6,y
	bne	se_digit
	ldd	U2+8,y
	bne	se_digit
	ldd	U2+10,y
	bne	se_digit
	clra
	ldab	TL,y
	subd	#1
	std	E10,y
	rts
; the integer in U2 divided by 10, B = the remainder
se_div10:
	ldy	#0
	ldx	pl_base
	ldd	U2+4,x
	ldx	#10
	ediv
	ldx	pl_base
	sty	U2+4,x
	tfr	d,y
	ldx	pl_base
	ldd	U2+6,x
	ldx	#10
	ediv
	ldx	pl_base
	sty	U2+6,x
	tfr	d,y
	ldx	pl_base
	ldd	U2+8,x
	ldx	#10
	ediv
	ldx	pl_base
	sty	U2+8,x
	tfr	d,y
	ldx	pl_base
	ldd	U2+10,x
	ldx	#10
	ediv
	ldx	pl_base
	sty	U2+10,x
	tfr	d,y
	rts

; exact mode: ND digits from the integer digits, then from the fraction
gx_gen:
	ldaa	IX,y
	cmpa	ND,y
	beq	gx_round
	jsr	gx_next
	ldy	pl_base
	ldaa	IX,y
	leax	DIG,y
	stab	a,x
	inc	IX,y
	bra	gx_gen
; B = the digit at stream position IX
gx_next:
	ldy	pl_base
	ldaa	IX,y
	cmpa	TL,y
	bhs	gx_frac
	ldab	TL,y
	subb	IX,y
	decb
	leax	TD,y
	ldab	b,x
	rts
gx_frac:
	jsr	frac_x10
	ldab	U1+4,y
	lsrb
	lsrb
	lsrb
	lsrb
	addb	#'0'
	ldaa	U1+4,y
	anda	#$0f
	staa	U1+4,y
	rts
gx_round:
	jsr	gx_next
	ldy	pl_base
	cmpb	#'5'
	blo	gx_done
	bhi	gx_up
	inc	IX,y
	ldab	TL,y
	subb	IX,y
	bls	gx_fracz
	leax	TD,y
gx_rest:
	ldaa	1,x+
	cmpa	#'0'
	bne	gx_up
	decb
	bne	gx_rest
gx_fracz:
	ldd	U1+4,y
	bne	gx_up
	ldd	U1+6,y
	bne	gx_up
	ldd	U1+8,y
	bne	gx_up
	ldd	U1+10,y
	bne	gx_up
	ldaa	ND,y
	deca
	leax	DIG,y
	ldab	a,x
	bitb	#1
	beq	gx_done
gx_up:
	jmp	gn_up
gx_done:
	rts

; M of U1 times 10 (U1 * 2 + U1 * 8, through U2); Y = the work area
frac_x10:
	ldd	U1+4,y
	std	U2+4,y
	ldd	U1+6,y
	std	U2+6,y
	ldd	U1+8,y
	std	U2+8,y
	ldd	U1+10,y
	std	U2+10,y
	leax	U1,y
	jsr	__fpshl
	leax	U2,y
	jsr	__fpshl
	jsr	__fpshl
	jsr	__fpshl
	ldd	U1+10,y
	addd	U2+10,y
	std	U1+10,y
	ldd	U1+8,y
	adcb	U2+9,y
	adca	U2+8,y
	std	U1+8,y
	ldd	U1+6,y
	adcb	U2+7,y
	adca	U2+6,y
	std	U1+6,y
	ldd	U1+4,y
	adcb	U2+5,y
	adca	U2+4,y
	std	U1+4,y
	rts
; 12 bytes from Y to X; X kept
pl_load:
	ldab	#12
pld_loop:
	movb	1,y+,1,x+
	dbne	b,pld_loop
	leax	-12,x
	rts

; B significant digits of the scaled value into DIG, rounded to nearest
; even (a carry out of the first digit raises E10)
pl_gen:
	ldy	pl_base
	stab	ND,y
	clr	IX,y
	ldaa	U1+1,y
	cmpa	#1
	bne	gn_fix
	leax	DIG,y
	ldaa	#'0'
gn_zero:
	staa	1,x+
	decb
	bne	gn_zero
	rts
gn_fix:
	tst	MODE,y
	lbne	gx_gen
	ldab	#17
	cmpb	ND,y
	bhs	gn_17
	stab	ND,y
gn_17:
	ldab	#3
	subb	U1+3,y
	leax	U1,y
	tstb
	beq	gn_loop
gn_sh:
	jsr	__fpshr
	decb
	bne	gn_sh
gn_loop:
	ldab	U1+4,y
	lsrb
	lsrb
	lsrb
	lsrb
	addb	#'0'
	ldaa	IX,y
	leax	DIG,y
	stab	a,x
	ldaa	U1+4,y
	anda	#$0f
	staa	U1+4,y
	inc	IX,y
	ldaa	IX,y
	cmpa	ND,y
	beq	gn_round
	jsr	frac_x10
	bra	gn_loop
gn_round:
	ldaa	U1+4,y
	cmpa	#$08
	blo	gn_done
	bhi	gn_up
	ldaa	U1+5,y
	oraa	U1+6,y
	oraa	U1+7,y
	oraa	U1+8,y
	oraa	U1+9,y
	oraa	U1+10,y
	oraa	U1+11,y
	bne	gn_up
	ldaa	ND,y
	deca
	leax	DIG,y
	ldab	a,x
	bitb	#1
	beq	gn_done
gn_up:
	ldaa	ND,y
	leax	DIG,y
gn_upl:
	deca
	ldab	a,x
	incb
	cmpb	#'9'+1
	bne	gn_st
	ldab	#'0'
	stab	a,x
	tsta
	bne	gn_upl
	ldab	#'1'
	stab	0,x
	ldd	E10,y
	addd	#1
	std	E10,y
	rts
gn_st:
	stab	a,x
gn_done:
	rts

; the field: spaces, sign, zeros (flag 0), the text, spaces
pl_out:
	ldy	SAVY,s
	ldd	WPTR,s
	leax	BUF,s
	pshx
	subd	2,s+
	std	SHOWN,s
	std	48,y
	ldd	#0
	std	46,y
	brclr	6,y,#8,po_1
	brset	6,y,#1,po_1
	ldd	8,y
	subd	48,y
	pshd
	clra
	ldab	44,y
	pshd
	ldd	2,s
	subd	0,s
	leas	4,s
	ble	po_1
	std	46,y
po_1:
	ldd	48,y
	addd	46,y
	pshd
	clra
	ldab	44,y
	addd	2,s+
	std	48,y
	jsr	__pfpad
	ldab	44,y
	beq	po_zeros
	ldab	42,y
	jsr	__pfout
po_zeros:
	ldd	46,y
	beq	po_text
	ldab	#'0'
	jsr	__pfout
	ldd	46,y
	subd	#1
	std	46,y
	bra	po_zeros
po_text:
	leax	BUF,s
po_loop:
	cpx	WPTR,s
	beq	po_done
	ldab	1,x+
	pshx
	jsr	__pfout
	pulx
	bra	po_loop
po_done:
	jsr	__pfrpad
	leas	FR,s
	rts

	switch	.bss
pl_base:	ds.b	2
	end
