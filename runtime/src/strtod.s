; Text to floating point.
; double strtod(const char *nptr, char **endptr)
; double atof(const char *s)
;     the result's address (as for every function that returns a double)
;     at 2,s, then nptr (s) and endptr on the stack; Y is kept.
; ___strtodf, ___atoff (C's __strtodf and __atoff): strtod and atof of
;     programs compiled with -f, where a double is a single (stdlib.h
;     names them): nptr in D, endptr at 2,s; the single in X:D; Y is kept.
; White space, an optional sign, then decimal digits with an optional
; point and an optional exponent (e or E, a sign, digits), or 0x and
; hexadecimal digits with an optional point and an optional binary
; exponent (p or P, a sign, decimal digits), or "inf", "infinity", "nan"
; or "nan(...)" in any case. The value is correctly rounded (to nearest,
; ties to even) whatever the number of digits; out of range it is an
; infinity or a zero with its sign. *endptr (unless endptr
; is null) gets the address after the number, or nptr when there is none
; (the result is then 0).
; __stod   the conversion for scanf too: D = the text, X = where the
;          unpacked result goes (12 bytes, see fcore.s; packing it to the
;          format asked for rounds it no further, but for hexadecimal
;          digits beyond the format's), Y = 0 for a double, 1 for a
;          single; returns D = the end pointer.
;
; Up to 19 significant digits are multiplied by a power of ten in 64-bit
; arithmetic (pow10.s), which is right to a few units of its last bit.
; When the value lies within 64 of those units of the middle between two
; neighbours of the format, the exact middle H is written as a ratio of
; big integers N / D (scaled by 10^P so that the digits line up) and its
; decimal digits are compared, one by one, with all the digits of the
; text.
	xdef	_strtod,_atof,___strtodf,___atoff,__stod
	xref	__fpmul,__fppackd,__fppackf,__fpshl,__fpshr,__fpnorm,__pow10,__pow10t,__xshr
	switch	.text
U:	equ	0		; the value, unpacked (12)
T:	equ	12		; a power of ten, unpacked (12)
W:	equ	24		; the significant digits as an integer (8)
MLO:	equ	32		; 64-bit work values (8 each)
MHI:	equ	40
ND:	equ	48		; digits in W
LEAD:	equ	49		; no significant digit yet
ANY:	equ	50		; a digit seen
SIGN:	equ	51		; $80 negative
MODE:	equ	52		; word: 0 double, 1 single
E:	equ	54		; decimal exponent of W's last digit
P:	equ	56		; the value is 0.ddd * 10^P
DPOS:	equ	58		; the first significant digit (then the next one)
MEND:	equ	60		; the end of the digits
END:	equ	62		; the end of the number
RES:	equ	64		; where the result goes
STR:	equ	66		; the text
EXPV:	equ	68		; the exponent written
Q:	equ	70		; exponent of the last bit of the result's mantissa
SBITS:	equ	72		; bits of M below the result's mantissa
G:	equ	74		; H = Mh * 2^G
LEN:	equ	76		; words of the big integers
KTAB:	equ	78		; the format's constants (sd_k)
ESGN:	equ	80		; exponent sign
UP:	equ	81		; the middle's decision: round up
DIG:	equ	82		; a digit of the text
QD:	equ	83		; a digit of the middle
HSTK:	equ	84		; hexadecimal digits dropped that were not 0
BN:	equ	86		; N (76 words, most significant first)
BD:	equ	238		; D
BNW:	equ	76
FR:	equ	390

_strtod:
	ldx	6,s
	bra	sd_dbl
_atof:
	ldx	#0
sd_dbl:
	pshy
	pshx
	leas	-12,s
	ldd	20,s
	tfr	s,x
	ldy	#0
	jsr	__stod
	ldx	12,s
	beq	sd_d1
	std	0,x
sd_d1:
	tfr	s,x
	ldy	18,s
	jsr	__fppackd
	leas	14,s
	puly
	rts
___strtodf:
	ldx	2,s
	bra	sd_sgl
___atoff:
	ldx	#0
sd_sgl:
	pshy
	pshx
	leas	-16,s
	tfr	s,x
	ldy	#1
	jsr	__stod
	ldx	16,s
	beq	sd_f1
	std	0,x
sd_f1:
	tfr	s,x
	leay	12,s
	jsr	__fppackf
	ldx	12,s
	ldd	14,s
	leas	18,s
	puly
	rts

; the format's constants: mantissa bits, least exponent of a normal
; number, the greatest and least P not out of range at once
sd_k:
	dc.w	53,-1022,309,-324
	dc.w	24,-126,39,-46

__stod:
	leas	-FR,s
	sts	sd_base
	sty	MODE,s
	stx	RES,s
	std	STR,s
	std	END,s
	tfr	d,x
	tfr	s,y
	ldd	#sd_k
	tst	MODE+1,y
	beq	sd_k1
	addd	#8
sd_k1:
	std	KTAB,y
	clra
	clrb
	std	W,y
	std	W+2,y
	std	W+4,y
	std	W+6,y
	std	E,y
	staa	ND,y
	staa	ANY,y
	staa	SIGN,y
	inca
	staa	LEAD,y
sd_ws:
	ldab	0,x
	cmpb	#' '
	beq	sd_wsn
	cmpb	#9
	blo	sd_sign
	cmpb	#13
	bhi	sd_sign
sd_wsn:
	inx
	bra	sd_ws
sd_sign:
	cmpb	#'-'
	bne	sd_plus
	ldaa	#$80
	staa	SIGN,y
	bra	sd_signed
sd_plus:
	cmpb	#'+'
	bne	sd_word
sd_signed:
	inx
sd_word:
	ldab	0,x
	cmpb	#'0'
	bne	sd_letters
	ldab	1,x
	orab	#$20
	cmpb	#'x'
	lbeq	sd_hex
sd_letters:
	ldab	0,x
	orab	#$20
	cmpb	#'i'
	lbeq	sd_inf
	cmpb	#'n'
	lbeq	sd_nan
; the integer part: leading zeros skipped, digits beyond 19 only counted
sd_int:
	ldab	0,x
	subb	#'0'
	cmpb	#9
	bhi	sd_point
	inx
	ldaa	#1
	staa	ANY,y
	tstb
	bne	sd_isig
	tst	LEAD,y
	bne	sd_int
sd_isig:
	jsr	sd_digit
	bcc	sd_int
	ldd	E,y
	addd	#1
	std	E,y
	bra	sd_int
sd_point:
	cmpb	#'.'-'0'
	bne	sd_mend
	inx
sd_frac:
	ldab	0,x
	subb	#'0'
	cmpb	#9
	bhi	sd_mend
	inx
	ldaa	#1
	staa	ANY,y
	tstb
	bne	sd_fsig
	tst	LEAD,y
	bne	sd_fdec
sd_fsig:
	jsr	sd_digit
	bcs	sd_frac
sd_fdec:
	ldd	E,y
	subd	#1
	std	E,y
	bra	sd_frac
sd_mend:
	tst	ANY,y
	lbeq	sd_none
	stx	MEND,y
	stx	END,y
	ldaa	#'e'
	jsr	sd_exp
sd_value:
	ldd	W,y
	bne	sd_nz
	ldd	W+2,y
	bne	sd_nz
	ldd	W+4,y
	bne	sd_nz
	ldd	W+6,y
	lbeq	sd_zero
sd_nz:
	clra
	ldab	ND,y
	addd	E,y
	std	P,y
	ldx	KTAB,y
	cpd	4,x
	lbgt	sd_infr
	cpd	6,x
	lblt	sd_zero
; U = W * 10^E, to 64 bits
	ldd	#63
	jsr	sd_wtou
	leax	T,y
	ldd	E,y
	bpl	sd_pw
	coma
	comb
	addd	#1
	ldy	#t_neg
	jsr	__pow10t
	bra	sd_scale
sd_pw:
	jsr	__pow10
sd_scale:
	ldy	sd_base
	leax	U,y
	leay	T,y
	jsr	__fpmul
	ldy	sd_base
; q = max(E2, emin) - p + 1, the exponent of the result's last bit; the
; result is a multiple of 2^q, and the s = q - E2 + 63 low bits of M go
	ldx	KTAB,y
	ldd	U+2,y
	cpd	2,x
	bge	sd_q1
	ldd	2,x
sd_q1:
	subd	0,x
	addd	#1
	std	Q,y
	subd	U+2,y
	addd	#63
	std	SBITS,y
	cpd	#63
	lbhi	sd_slow
; M - 64 and M + 64 rounded alike: that is the result
	ldd	U+10,y
	subd	#64
	std	MLO+6,y
	ldd	U+8,y
	sbcb	#0
	sbca	#0
	std	MLO+4,y
	ldd	U+6,y
	sbcb	#0
	sbca	#0
	std	MLO+2,y
	ldd	U+4,y
	sbcb	#0
	sbca	#0
	std	MLO,y
	ldd	U+10,y
	addd	#64
	std	MHI+6,y
	ldd	U+8,y
	adcb	#0
	adca	#0
	std	MHI+4,y
	ldd	U+6,y
	adcb	#0
	adca	#0
	std	MHI+2,y
	ldd	U+4,y
	adcb	#0
	adca	#0
	std	MHI,y
	bcs	sd_top
	ldd	SBITS,y
	decb
	leax	MLO,y
	jsr	__xshr
	ldd	SBITS,y
	decb
	leax	MHI,y
	jsr	__xshr
	ldaa	MLO+7,y
	cmpa	MHI+7,y
	beq	sd_fast
	bita	#1
	lbeq	sd_slow
sd_fast:
	ldd	MHI+6,y
	addd	#1
	std	U+10,y
	ldd	MHI+4,y
	adcb	#0
	adca	#0
	std	U+8,y
	ldd	MHI+2,y
	adcb	#0
	adca	#0
	std	U+6,y
	ldd	MHI,y
	adcb	#0
	adca	#0
	std	U+4,y
	leax	U,y
	jsr	__fpshr
; U's mantissa is the result's as an integer: times 2^q, normalised
sd_build:
	ldy	sd_base
	ldd	Q,y
	addd	#63
	std	U+2,y
	leax	U,y
	jsr	__fpnorm
	bra	sd_out
; M + 64 reaches 2^64: the result is 2^(E2 + 1)
sd_top:
	ldd	U+2,y
	addd	#1
	std	U+2,y
	ldd	#$8000
	std	U+4,y
	clra
	clrb
	std	U+6,y
	std	U+8,y
	std	U+10,y
	bra	sd_out

sd_none:
	ldy	sd_base
	ldd	STR,y
	std	END,y
	clr	SIGN,y
sd_zero:
	ldaa	#1
	bra	sd_special
sd_infr:
	ldaa	#2
sd_special:
	ldy	sd_base
	staa	U+1,y
	ldaa	SIGN,y
	staa	U,y
sd_out:
	ldy	sd_base
	ldx	RES,y
	ldab	#12
sd_copy:
	movb	1,y+,1,x+
	dbne	b,sd_copy
	ldy	sd_base
	ldd	END,y
	leas	FR,s
	rts

; hexadecimal: 0x, digits with an optional point, an optional binary
; exponent (p); the digits beyond 16 leave a sticky bit, and the packing
; rounds. Without a digit the number is the 0 before the x.
sd_hex:
	inx
	stx	END,y
	inx
	clr	HSTK,y
sh_int:
	ldab	0,x
	jsr	sd_hexdig
	bcs	sh_point
	inx
	ldaa	#1
	staa	ANY,y
	jsr	sh_nibble
	bcc	sh_int
	ldd	E,y
	addd	#4
	std	E,y
	bra	sh_int
sh_point:
	ldab	0,x
	cmpb	#'.'
	bne	sh_end
	inx
sh_frac:
	ldab	0,x
	jsr	sd_hexdig
	bcs	sh_end
	inx
	ldaa	#1
	staa	ANY,y
	jsr	sh_nibble
	bcs	sh_frac
	ldd	E,y
	subd	#4
	std	E,y
	bra	sh_frac
sh_end:
	tst	ANY,y
	lbeq	sd_zero
	stx	END,y
	ldaa	#'p'
	jsr	sd_exp
	ldd	E,y
	addd	#63
	jsr	sd_wtou
	tst	HSTK,y
	lbeq	sd_out
	bset	U+11,y,#1
	lbra	sd_out
; B = the value of the hexadecimal digit B, C set for any other character
sd_hexdig:
	cmpb	#'0'
	blo	hd_no
	cmpb	#'9'
	bls	hd_dec
	orab	#$20
	cmpb	#'a'
	blo	hd_no
	cmpb	#'f'
	bhi	hd_no
	subb	#'a'-10
	clc
	rts
hd_dec:
	subb	#'0'
	clc
	rts
hd_no:
	sec
	rts
; W = W * 16 + B while W's top four bits are clear; else C set (and the
; sticky bit when B is not 0)
sh_nibble:
	ldaa	W,y
	bita	#$f0
	bne	hn_full
	ldaa	#4
hn_shift:
	lsl	W+7,y
	rol	W+6,y
	rol	W+5,y
	rol	W+4,y
	rol	W+3,y
	rol	W+2,y
	rol	W+1,y
	rol	W,y
	deca
	bne	hn_shift
	orab	W+7,y
	stab	W+7,y
	clc
	rts
hn_full:
	tstb
	beq	hn_out
	ldaa	#1
	staa	HSTK,y
hn_out:
	sec
	rts

sd_inf:
	ldy	#t_inf
	bsr	sd_match
	bcs	sd_none
	ldy	#t_inity
	bsr	sd_match
	ldy	sd_base
	stx	END,y
	ldaa	#2
	bra	sd_special
sd_nan:
	ldy	#t_nan
	bsr	sd_match
	bcs	sd_none
	ldab	0,x
	cmpb	#'('
	bne	sd_nan_e
	pshx
	inx
sd_nan_l:
	ldab	1,x+
	cmpb	#')'
	beq	sd_nan_c
	cmpb	#'_'
	beq	sd_nan_l
	tba
	suba	#'0'
	cmpa	#9
	bls	sd_nan_l
	orab	#$20
	subb	#'a'
	cmpb	#25
	bls	sd_nan_l
	pulx
	bra	sd_nan_e
sd_nan_c:
	leas	2,s
sd_nan_e:
	ldy	sd_base
	stx	END,y
	ldaa	#3
	bra	sd_special
; X advanced past the word at Y (lower case, zero-ended) when the text
; has it in any case (C clear); else X kept and C set
sd_match:
	pshx
sm_loop:
	ldaa	1,y+
	beq	sm_yes
	ldab	1,x+
	orab	#$20
	cba
	beq	sm_loop
	pulx
	sec
	rts
sm_yes:
	leas	2,s
	clc
	rts
; 10^-1, 10^-2, 10^-4 ... 10^-256 for __pow10t, rounded to 64 bits
t_neg:
	dc.b	0,0
	dc.w	-4
	dc.b	$cc,$cc,$cc,$cc,$cc,$cc,$cc,$cd	; 1e-1
	dc.b	0,0
	dc.w	-7
	dc.b	$a3,$d7,$0a,$3d,$70,$a3,$d7,$0a	; 1e-2
	dc.b	0,0
	dc.w	-14
	dc.b	$d1,$b7,$17,$58,$e2,$19,$65,$2c	; 1e-4
	dc.b	0,0
	dc.w	-27
	dc.b	$ab,$cc,$77,$11,$84,$61,$ce,$fd	; 1e-8
	dc.b	0,0
	dc.w	-54
	dc.b	$e6,$95,$94,$be,$c4,$4d,$e1,$5b	; 1e-16
	dc.b	0,0
	dc.w	-107
	dc.b	$cf,$b1,$1e,$ad,$45,$39,$94,$ba	; 1e-32
	dc.b	0,0
	dc.w	-213
	dc.b	$a8,$7f,$ea,$27,$a5,$39,$e9,$a5	; 1e-64
	dc.b	0,0
	dc.w	-426
	dc.b	$dd,$d0,$46,$7c,$64,$bc,$e4,$a1	; 1e-128
	dc.b	0,0
	dc.w	-851
	dc.b	$c0,$31,$43,$25,$63,$7a,$19,$3a	; 1e-256
t_inf:	dc.b	"inf",0
t_inity:	dc.b	"inity",0
t_nan:	dc.b	"nan",0

; an exponent at X: the letter A (either case), an optional sign and
; digits (none: no exponent); added to E, END moved past it
sd_exp:
	ldab	0,x
	orab	#$20
	cba
	bne	ex_out
	inx
	clr	ESGN,y
	ldab	0,x
	cmpb	#'-'
	bne	ex_ep
	inc	ESGN,y
	bra	ex_es
ex_ep:
	cmpb	#'+'
	bne	ex_ed
ex_es:
	inx
ex_ed:
	ldab	0,x
	subb	#'0'
	cmpb	#9
	bhi	ex_out
	clra
	clrb
	std	EXPV,y
ex_el:
	ldab	0,x
	subb	#'0'
	cmpb	#9
	bhi	ex_eend
	inx
	clra
	pshd
	ldd	EXPV,y
	cpd	#1000
	bhs	ex_ekeep
	lsld
	pshd
	lsld
	lsld
	addd	2,s+
	addd	0,s
	std	EXPV,y
ex_ekeep:
	leas	2,s
	bra	ex_el
ex_eend:
	stx	END,y
	ldd	EXPV,y
	tst	ESGN,y
	beq	ex_eadd
	coma
	comb
	addd	#1
ex_eadd:
	addd	E,y
	std	E,y
ex_out:
	rts

; a significant digit B (X after it): W = W * 10 + B while W has fewer
; than 19 digits (C clear), else C set
sd_digit:
	tst	LEAD,y
	beq	sg_1
	clr	LEAD,y
	leax	-1,x
	stx	DPOS,y
	inx
sg_1:
	ldaa	ND,y
	cmpa	#19
	bhs	sg_drop
	inca
	staa	ND,y
	pshx
	leax	W+8,y
	clra
	pshd
	ldaa	#4
	psha
	pshy
sg_loop:
	ldd	2,-x
	ldy	#10
	emul
	addd	3,s
	std	0,x
	bcc	sg_next
	iny
sg_next:
	sty	3,s
	dec	2,s
	bne	sg_loop
	puly
	leas	3,s
	pulx
	clc
	rts
sg_drop:
	sec
	rts

; U = W * 2^(D - 63) with the number's sign, normalised
sd_wtou:
	std	U+2,y
	ldaa	SIGN,y
	staa	U,y
	ldd	W,y
	std	U+4,y
	ldd	W+2,y
	std	U+6,y
	ldd	W+4,y
	std	U+8,y
	ldd	W+6,y
	std	U+10,y
	leax	U,y
	jmp	__fpnorm

; The value is near the middle H between two neighbours m * 2^q and
; (m + 1) * 2^q: H = (2m + 1) * 2^(q - 1) = Mh * 2^G. With the text's
; value 0.d1d2d3... * 10^P, the digits of H / 10^P = N / D are
; N = Mh * 2^max(G, 0) * 10^max(-P, 0) and D = 2^max(-G, 0) * 10^max(P, 0).
sd_slow:
	ldd	U+4,y
	std	MHI,y
	ldd	U+6,y
	std	MHI+2,y
	ldd	U+8,y
	std	MHI+4,y
	ldd	U+10,y
	std	MHI+6,y
	ldd	SBITS,y
	cpd	#63
	bhi	sl_m0
	leax	MHI,y
	jsr	__xshr
	bra	sl_mh
sl_m0:
	clra
	clrb
	std	MHI,y
	std	MHI+2,y
	std	MHI+4,y
	std	MHI+6,y
sl_mh:
	ldd	MHI,y
	std	MLO,y
	ldd	MHI+2,y
	std	MLO+2,y
	ldd	MHI+4,y
	std	MLO+4,y
	ldd	MHI+6,y
	std	MLO+6,y
	leax	MHI-4,y
	jsr	__fpshl
	bset	MHI+7,y,#1
	ldd	Q,y
	subd	#1
	std	G,y
; words enough for N (Mh, 2^G, 10^-P and a digit more) and for D
	ldd	#68
	pshd
	ldd	#1
	pshd
	ldd	G,y
	bmi	sl_gneg
	addd	2,s
	std	2,s
	bra	sl_p
sl_gneg:
	coma
	comb
	addd	#1
	addd	0,s
	std	0,s
sl_p:
	ldd	P,y
	bmi	sl_pneg
	jsr	sd_bits10
	addd	0,s
	std	0,s
	bra	sl_len
sl_pneg:
	coma
	comb
	addd	#1
	jsr	sd_bits10
	addd	2,s
	std	2,s
sl_len:
	puld
	cpd	0,s
	bhs	sl_l1
	ldd	0,s
sl_l1:
	leas	2,s
	lsrd
	lsrd
	lsrd
	lsrd
	addd	#2
	cpd	#BNW
	bls	sl_l2
	ldd	#BNW
sl_l2:
	std	LEN,y
; N = Mh, D = 1, then the powers
	leax	BN,y
	jsr	bn_clr
	ldd	LEN,y
	lsld
	leax	d,x
	ldd	MHI,y
	std	-8,x
	ldd	MHI+2,y
	std	-6,x
	ldd	MHI+4,y
	std	-4,x
	ldd	MHI+6,y
	std	-2,x
	leax	BD,y
	jsr	bn_clr
	ldd	LEN,y
	lsld
	leax	d,x
	ldd	#1
	std	-2,x
	ldd	G,y
	bmi	sl_gn
	leax	BN,y
	jsr	bn_shl
	bra	sl_pp
sl_gn:
	coma
	comb
	addd	#1
	leax	BD,y
	jsr	bn_shl
sl_pp:
	ldy	sd_base
	ldd	P,y
	bmi	sl_pn
	leax	BD,y
	jsr	bn_mul10n
	bra	sc_next
sl_pn:
	coma
	comb
	addd	#1
	leax	BN,y
	jsr	bn_mul10n
; digit by digit: the text's against the middle's
sc_next:
	jsr	sd_next
	cmpb	#$ff
	beq	sc_end
	stab	DIG,y
	leax	BN,y
	ldd	#10
	jsr	bn_mulw
	ldy	sd_base
	clr	QD,y
sc_q:
	jsr	bn_cmp
	blo	sc_qd
	jsr	bn_sub
	ldy	sd_base
	inc	QD,y
	bra	sc_q
sc_qd:
	ldy	sd_base
	ldaa	DIG,y
	cmpa	QD,y
	bhi	sc_up
	blo	sc_down
	jsr	bn_zero
	bne	sc_next
; the middle has no more digits: above it when the text has another one
sc_rest:
	jsr	sd_next
	cmpb	#$ff
	beq	sc_tie
	tstb
	beq	sc_rest
	bra	sc_up
; the text has no more digits: below the middle unless it has none either
sc_end:
	jsr	bn_zero
	bne	sc_down
sc_tie:
	ldy	sd_base
	ldaa	MLO+7,y
	anda	#1
	bra	sc_set
sc_up:
	ldaa	#1
	bra	sc_set
sc_down:
	clra
sc_set:
	ldy	sd_base
	tab
	clra
	addd	MLO+6,y
	std	U+10,y
	ldd	MLO+4,y
	adcb	#0
	adca	#0
	std	U+8,y
	ldd	MLO+2,y
	adcb	#0
	adca	#0
	std	U+6,y
	ldd	MLO,y
	adcb	#0
	adca	#0
	std	U+4,y
	jmp	sd_build

; the next digit of the text in B ($ff when there is none); Y = the frame
sd_next:
	ldy	sd_base
	ldx	DPOS,y
sx_loop:
	cpx	MEND,y
	bhs	sx_none
	ldab	1,x+
	cmpb	#'.'
	beq	sx_loop
	stx	DPOS,y
	subb	#'0'
	rts
sx_none:
	ldab	#$ff
	rts

; D = an upper bound of the bits of 10^D (D * 27 / 8 + 1); Y = the frame
sd_bits10:
	ldy	#27
	emul
	lsrd
	lsrd
	lsrd
	addd	#1
	ldy	sd_base
	rts

; Big integers of LEN words at X, the most significant first.
; X cleared; X kept
bn_clr:
	pshx
	ldy	sd_base
	ldd	LEN,y
bc_loop:
	movw	#0,2,x+
	subd	#1
	bne	bc_loop
	pulx
	rts
; X times D; X kept
bn_mulw:
	pshx
	pshd
	ldy	#0
	pshy
	ldy	sd_base
	ldd	LEN,y
	pshd
	lsld
	leax	d,x
bm_loop:
	ldd	2,-x
	ldy	4,s
	emul
	addd	2,s
	std	0,x
	bcc	bm_next
	iny
bm_next:
	sty	2,s
	ldd	0,s
	subd	#1
	std	0,s
	bne	bm_loop
	leas	6,s
	pulx
	rts
; X times 10^D
bn_mul10n:
	cpd	#4
	blo	bt_rest
	subd	#4
	pshd
	ldd	#10000
	bsr	bn_mulw
	puld
	bra	bn_mul10n
bt_rest:
	lsld
	ldy	#bt_pow
	ldd	d,y
	bra	bn_mulw
bt_pow:
	dc.w	1,10,100,1000
; X shifted left by D bits (words first)
bn_shl:
	pshx
	pshd
	lsrd
	lsrd
	lsrd
	lsrd
	beq	bs_bits
	pshd
	ldy	sd_base
	ldd	LEN,y
	subd	0,s
	pshd
	ldd	2,s
	lsld
	leay	d,x
	ldd	0,s
bs_move:
	movw	2,y+,2,x+
	subd	#1
	bne	bs_move
	ldd	2,s
bs_zero:
	movw	#0,2,x+
	subd	#1
	bne	bs_zero
	leas	4,s
bs_bits:
	puld
	pulx
	andb	#15
	beq	bs_out
bs_one:
	pshb
	pshx
	ldy	sd_base
	ldd	LEN,y
	lsld
	leax	d,x
	clc
bs_rol:
	rol	1,-x
	dbne	b,bs_rol
	pulx
	pulb
	decb
	bne	bs_one
bs_out:
	rts
; N compared with D: C set when N is less, Z when they are equal
bn_cmp:
	ldy	sd_base
	ldaa	LEN+1,y
	psha
	leax	BN,y
	leay	BD,y
bp_loop:
	ldd	2,x+
	cpd	2,y+
	bne	bp_out
	dec	0,s
	bne	bp_loop
bp_out:
	leas	1,s
	rts
; N = N - D
bn_sub:
	ldy	sd_base
	ldaa	LEN+1,y
	psha
	ldd	LEN,y
	lsld
	leax	BN,y
	leax	d,x
	leay	BD,y
	leay	d,y
	clc
bu_loop:
	leax	-2,x
	leay	-2,y
	ldd	0,x
	sbcb	1,y
	sbca	0,y
	std	0,x
	dec	0,s
	bne	bu_loop
	leas	1,s
	rts
; Z set when N is 0
bn_zero:
	ldy	sd_base
	ldab	LEN+1,y
	lslb
	leax	BN,y
bz_loop:
	tst	1,x+
	bne	bz_out
	dbne	b,bz_loop
	clra
bz_out:
	rts

	switch	.bss
sd_base:	ds.b	2
	end
