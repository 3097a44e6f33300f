; The formatting engine of printf and sprintf: one engine, whose every
; character goes to a sink routine the caller names (printf's sends it
; through putchar, sprintf's stores it in the caller's buffer).
;
; __pfmt   D = the format, X = the first argument after it; above the
;          return address: 2,s the sink, 4,s the sink's pointer, 6,s the
;          mode word (1: doubles are singles, as compiled with -f). The
;          arguments are as the caller pushed them (char and short as
;          int, float as double). Returns the number of characters in D.
;          The sink gets the character in B and Y = the frame; it keeps
;          X and Y.
; Conversions: d i u o x X c s p % and f F e E g G; flags - + space 0 #;
; a width and a precision (digits or *); the length modifiers hh (the
; int argument written as a char, signed or unsigned as the conversion),
; h, z and t (int, size_t and ptrdiff_t are 16 bits), l and j (long,
; intmax_t) and L (long double is double).
; %p writes the pointer as four hexadecimal digits. Floating conversions
; (pfloat.s) are exact for values from 1 to 2^64; other values get 17
; significant digits, then zeros.
;
; Frame (Y): 0 format pointer, 2 argument pointer, 4 count, 6 flags
; (1 '-', 2 '+', 4 ' ', 8 '0', $10 '#', $20 long, $40 signed, $80
; precision given), 7 base, 8 width, 10 precision, 12 upper case,
; 13 digit count, 14 value (4 bytes), 18 digits in reverse (24 bytes),
; 42 prefix (2), 44 prefix length, 45 conversion letter, 46 zeros (2),
; 48 field length (2), 50 string pointer (2), 52 double (8), 60 double (8),
; 68 sink (2), 70 sink pointer (2), 72 mode, 73 hh given.
	xdef	__pfmt
	xref	__pfloat
	xdef	__pfout,__pfpad,__pfrpad,__pfbody
	switch	.text
FRAME:	equ	74
SINK:	equ	68
SPTR:	equ	70
MODE:	equ	72
CHR:	equ	73
__pfmt:
	leas	-FRAME,s
	tfr	s,y
	std	0,y
	stx	2,y
	ldd	FRAME+2,y
	std	SINK,y
	ldd	FRAME+4,y
	std	SPTR,y
	ldab	FRAME+7,y
	stab	MODE,y
	movw	#0,4,y
pf_loop:
	ldx	0,y
	ldab	1,x+
	stx	0,y
	tstb
	beq	pf_end
	cmpb	#'%'
	beq	pf_conv
pf_lit:
	bsr	__pfout
	bra	pf_loop
pf_end:
	ldd	4,y
	leas	FRAME,s
	rts
; B to the sink; the count grows; D and Y kept
__pfout:
	pshd
	jsr	[SINK,y]
	ldx	4,y
	inx
	stx	4,y
	puld
	rts
; decimal digits at the format pointer into the word at X
pf_num:
	pshx
	movw	#0,0,x
pn_loop:
	ldx	0,y
	ldab	0,x
	subb	#'0'
	blo	pn_done
	cmpb	#9
	bhi	pn_done
	inx
	stx	0,y
	pshb
	ldx	1,s
	ldd	0,x
	lsld
	pshd
	lsld
	lsld
	addd	2,s+
	addb	1,s+
	adca	#0
	std	0,x
	bra	pn_loop
pn_done:
	pulx
	rts
; the next int argument into D
pf_arg:
	ldx	2,y
	ldd	2,x+
	stx	2,y
	rts
pf_conv:
	clr	6,y
	movw	#0,8,y
	movw	#0,10,y
	clr	12,y
	clr	44,y
	clr	CHR,y
pf_flags:
	ldx	0,y
	ldab	0,x
	ldaa	#1
	cmpb	#'-'
	beq	pf_flag
	ldaa	#2
	cmpb	#'+'
	beq	pf_flag
	ldaa	#4
	cmpb	#' '
	beq	pf_flag
	ldaa	#8
	cmpb	#'0'
	beq	pf_flag
	ldaa	#$10
	cmpb	#'#'
	bne	pf_width
pf_flag:
	oraa	6,y
	staa	6,y
	inx
	stx	0,y
	bra	pf_flags
pf_width:
	cmpb	#'*'
	bne	pf_wdig
	inx
	stx	0,y
	bsr	pf_arg
	tsta
	bpl	pf_wpos
	bset	6,y,#1
	coma
	comb
	addd	#1
pf_wpos:
	std	8,y
	bra	pf_prec
pf_wdig:
	leax	8,y
	bsr	pf_num
pf_prec:
	ldx	0,y
	ldab	0,x
	cmpb	#'.'
	bne	pf_len
	bset	6,y,#$80
	inx
	stx	0,y
	ldab	0,x
	cmpb	#'*'
	bne	pf_pdig
	inx
	stx	0,y
	bsr	pf_arg
	tsta
	bpl	pf_ppos
	bclr	6,y,#$80
	ldd	#0
pf_ppos:
	std	10,y
	bra	pf_len
pf_pdig:
	leax	10,y
	bsr	pf_num
pf_len:
	ldx	0,y
	ldab	0,x
	cmpb	#'h'
	bne	pf_lz
	ldab	1,x
	cmpb	#'h'
	bne	pf_lskip
	inx
	ldaa	#1
	staa	CHR,y
	bra	pf_lskip
pf_lz:
	cmpb	#'z'
	beq	pf_lskip
	cmpb	#'t'
	beq	pf_lskip
	cmpb	#'L'
	beq	pf_lskip
	cmpb	#'j'
	beq	pf_long
	cmpb	#'l'
	bne	pf_type
pf_long:
	bset	6,y,#$20
pf_lskip:
	inx
	stx	0,y
	ldab	0,x
pf_type:
	stab	45,y
	beq	pf_end
	inx
	stx	0,y
	ldaa	#10
	cmpb	#'d'
	beq	pf_signed
	cmpb	#'i'
	beq	pf_signed
	cmpb	#'u'
	beq	pf_int
	ldaa	#8
	cmpb	#'o'
	beq	pf_int
	ldaa	#16
	cmpb	#'x'
	beq	pf_int
	cmpb	#'X'
	beq	pf_upper
	cmpb	#'p'
	beq	pf_ptr
	cmpb	#'c'
	lbeq	pf_char
	cmpb	#'s'
	lbeq	pf_str
	cmpb	#'f'
	beq	pf_flt
	cmpb	#'e'
	beq	pf_flt
	cmpb	#'g'
	beq	pf_flt
	cmpb	#'E'
	beq	pf_fltu
	cmpb	#'F'
	beq	pf_fltu
	cmpb	#'G'
	beq	pf_fltu
	jsr	__pfout
	jmp	pf_loop
pf_fltu:
	movb	#1,12,y
pf_flt:
	jsr	__pfloat
	jmp	pf_loop
pf_ptr:
	bclr	6,y,#$20
	movw	#4,10,y
	bset	6,y,#$80
	bra	pf_int
pf_upper:
	movb	#1,12,y
	bra	pf_int
pf_signed:
	bset	6,y,#$40
pf_int:
	staa	7,y
	ldx	2,y
	brclr	6,y,#$20,pf_i16
	movw	0,x,14,y
	ldd	2,x
	std	16,y
	leax	4,x
	bra	pf_fetched
pf_i16:
	ldd	2,x+
	tst	CHR,y
	beq	pf_i16w
	clra
	brclr	6,y,#$40,pf_i16w
	sex	b,d
pf_i16w:
	std	16,y
	movw	#0,14,y
	brclr	6,y,#$40,pf_fetched
	tsta
	bpl	pf_fetched
	movw	#$ffff,14,y
pf_fetched:
	stx	2,y
	brclr	6,y,#$40,pf_nosign
	tst	14,y
	bpl	pf_plus
	ldd	#0
	subd	16,y
	std	16,y
	ldd	#0
	sbcb	15,y
	sbca	14,y
	std	14,y
	ldab	#'-'
	bra	pf_setsign
pf_plus:
	ldab	#'+'
	brset	6,y,#2,pf_setsign
	ldab	#' '
	brclr	6,y,#4,pf_nosign
pf_setsign:
	stab	42,y
	ldaa	#1
	staa	44,y
pf_nosign:
	clr	13,y
	ldd	14,y
	bne	pf_digit
	ldd	16,y
	bne	pf_digit
	brclr	6,y,#$80,pf_digit
	ldd	10,y
	beq	pf_digits
pf_digit:
	bsr	pf_div
	cmpb	#10
	blo	pf_dec
	addb	#'a'-10
	tst	12,y
	beq	pf_dput
	subb	#'a'-'A'
	bra	pf_dput
pf_dec:
	addb	#'0'
pf_dput:
	ldaa	13,y
	leax	18,y
	stab	a,x
	inc	13,y
	ldd	14,y
	bne	pf_digit
	ldd	16,y
	bne	pf_digit
pf_digits:
	brclr	6,y,#$10,pf_body
	ldaa	7,y
	cmpa	#8
	bne	pf_hex
	ldab	13,y
	beq	pf_addzero
	decb
	leax	18,y
	ldaa	b,x
	cmpa	#'0'
	beq	pf_body
	clra
	ldab	13,y
	cpd	10,y
	blo	pf_body
pf_addzero:
	ldaa	13,y
	leax	18,y
	ldab	#'0'
	stab	a,x
	inc	13,y
	bra	pf_body
pf_hex:
	cmpa	#16
	bne	pf_body
	ldab	13,y
	beq	pf_body
	cmpb	#1
	bne	pf_0x
	ldaa	18,y
	cmpa	#'0'
	beq	pf_body
pf_0x:
	ldaa	#'0'
	staa	42,y
	ldab	#'x'
	tst	12,y
	beq	pf_0x1
	ldab	#'X'
pf_0x1:
	stab	43,y
	ldaa	#2
	staa	44,y
pf_body:
	jsr	__pfbody
	jmp	pf_loop

; value (14,y) divided by the base (7,y); B = the remainder digit
pf_div:
	pshy
	clra
	ldab	7,y
	tfr	d,x
	ldd	16,y
	pshd
	ldd	14,y
	ldy	#0
	ediv
	pshy
	tfr	d,y
	ldd	2,s
	ediv
	ldx	4,s
	movw	0,s,14,x
	sty	16,x
	leas	4,s
	puly
	rts

; writes a number field: prefix (42,y; 44,y long), zeros from the
; precision or the 0 flag, then the 13,y digits at 18,y in reverse order
__pfbody:
	clra
	ldab	13,y
	std	48,y
	ldd	#0
	std	46,y
	ldd	10,y
	subd	48,y
	bls	pb_z1
	std	46,y
pb_z1:
	brclr	6,y,#8,pb_z2
	brset	6,y,#1,pb_z2
	brset	6,y,#$80,pb_z2
	clra
	ldab	44,y
	pshd
	ldd	8,y
	subd	48,y
	subd	2,s+
	ble	pb_z2
	std	46,y
pb_z2:
	ldd	48,y
	addd	46,y
	pshd
	clra
	ldab	44,y
	addd	2,s+
	std	48,y
	bsr	__pfpad
	ldab	44,y
	beq	pb_zeros
	ldab	42,y
	jsr	__pfout
	ldaa	44,y
	cmpa	#2
	bne	pb_zeros
	ldab	43,y
	jsr	__pfout
pb_zeros:
	ldd	46,y
	beq	pb_digits
pb_zl:
	ldab	#'0'
	jsr	__pfout
	ldd	46,y
	subd	#1
	std	46,y
	bne	pb_zl
pb_digits:
	ldab	13,y
	beq	pb_done
pb_dl:
	decb
	stab	13,y
	leax	18,y
	ldab	b,x
	jsr	__pfout
	ldab	13,y
	bne	pb_dl
pb_done:
	bra	__pfrpad

; spaces before a field of length (48,y) unless it is left-justified
__pfpad:
	brset	6,y,#1,pp_out
	bra	pp_pad
; spaces after a left-justified field
__pfrpad:
	brclr	6,y,#1,pp_out
pp_pad:
	ldd	8,y
	subd	48,y
	ble	pp_out
pp_loop:
	pshd
	ldab	#' '
	jsr	__pfout
	puld
	subd	#1
	bne	pp_loop
pp_out:
	rts

pf_char:
	jsr	pf_arg
	stab	18,y
	ldd	#1
	std	48,y
	bsr	__pfpad
	ldab	18,y
	jsr	__pfout
	bsr	__pfrpad
	jmp	pf_loop
pf_str:
	jsr	pf_arg
	tbne	d,ps_some
	ldd	#ps_null
ps_some:
	std	50,y
	tfr	d,x
	ldd	#0
ps_len:
	brclr	6,y,#$80,ps_any
	cpd	10,y
	bhs	ps_end
ps_any:
	tst	0,x
	beq	ps_end
	inx
	addd	#1
	bra	ps_len
ps_end:
	std	48,y
	bsr	__pfpad
	ldx	50,y
	ldd	48,y
	beq	ps_done
ps_out:
	pshd
	ldab	1,x+
	pshx
	jsr	__pfout
	pulx
	puld
	subd	#1
	bne	ps_out
ps_done:
	bsr	__pfrpad
	jmp	pf_loop
ps_null:
	dc.b	"(null)",0
	end
