; The reading engine of scanf and sscanf: one engine, whose characters
; come from a source the caller names (scanf's from getchar, sscanf's from
; its string), with one character given back when a field ends.
;
; __sfmt   D = the format, X = the first pointer argument after it; above
;          the return address: 2,s the source's get routine (D = the next
;          character, or -1 at the end), 4,s its unget routine (gives B
;          back), 6,s the source's pointer (sscanf's string), 8,s the mode
;          word (1: doubles are singles, as compiled with -f). Both
;          routines are called with Y = the frame and keep Y. Returns in D
;          the number of fields assigned, or EOF (-1) when the input
;          ended before the first conversion.
; Directives: white space (skips any), ordinary characters (must match),
; and conversions: d i u o x X p (as strtol and strtoul read them, with
; their limits), c, s, [set] ([^set], ranges a-z), e f g E F G a A (as
; strtod reads them, decimal or hexadecimal, a hexadecimal one with a digit
; after its 0x; at most 63 characters), n, %; the assignment
; suppression *, a width, and the lengths hh (char), h, l (long; double
; for the floating ones), L, j (intmax_t, a long), z and t (size_t and
; ptrdiff_t, 16 bits as int).
;
; Frame (Y): 0 format pointer, 2 argument pointer, 4 characters read,
; 6 fields assigned, 8 get, 10 unget, 12 source pointer, 14 mode,
; 15 flags (1 '*', 2 width given, 4 h, 8 hh, $10 l), 16 width left,
; 18 conversion, 19 base, 20 value (4) with 24 minus, 25 overflow and
; 26 signed after it (as strtol.s's __stres reads them), 27 digits seen,
; 28 a conversion done, 29 input failure, 30 character, 31 set negated,
; 32 single, 34 set, 36 set end, 38 destination, 40 text pointer,
; 42 text (64), 106 value (unpacked, 12).
	xdef	__sfmt
	xref	__stdig,__stacc,__stres,__stod,__fppackd,__fppackf
	switch	.text
FMT:	equ	0
ARGP:	equ	2
NREAD:	equ	4
NASG:	equ	6
GET:	equ	8
UNGET:	equ	10
MODE:	equ	14
FLAGS:	equ	15
WIDTH:	equ	16
CONV:	equ	18
BASE:	equ	19
VAL:	equ	20
NEG:	equ	24
OVF:	equ	25
SGN:	equ	26
ANYD:	equ	27
DONE:	equ	28
INFAIL:	equ	29
CH:	equ	30
NEGSET:	equ	31
FSGL:	equ	32
SET:	equ	34
SETEND:	equ	36
DEST:	equ	38
FPTR:	equ	40
FBUF:	equ	42
FVAL:	equ	106
FRAME:	equ	118
SUP:	equ	$01
WID:	equ	$02
HALF:	equ	$04
CHAR:	equ	$08
LONG:	equ	$10
__sfmt:
	leas	-FRAME,s
	tfr	s,y
	std	FMT,y
	stx	ARGP,y
	ldd	FRAME+2,y
	std	GET,y
	ldd	FRAME+4,y
	std	UNGET,y
	ldd	FRAME+6,y
	std	12,y
	ldab	FRAME+9,y
	stab	MODE,y
	clra
	clrb
	std	NREAD,y
	std	NASG,y
	staa	DONE,y
	staa	INFAIL,y
sf_loop:
	ldx	FMT,y
	ldab	1,x+
	stx	FMT,y
	tstb
	lbeq	sf_end
	jsr	sf_space
	bcc	sf_notsp
sf_fsp:
	ldx	FMT,y
	ldab	0,x
	jsr	sf_space
	bcc	sf_skip
	inx
	stx	FMT,y
	bra	sf_fsp
sf_skip:
	jsr	sf_skipws
	bra	sf_loop
sf_notsp:
	cmpb	#'%'
	beq	sf_conv
; an ordinary character (or %%) must come next
sf_literal:
	stab	CH,y
	jsr	sf_get
	tsta
	lbmi	sf_input
	cmpb	CH,y
	beq	sf_loop
	jsr	sf_unget
	lbra	sf_fail
sf_conv:
	clr	FLAGS,y
	ldd	#$7fff
	std	WIDTH,y
	ldx	FMT,y
	ldab	0,x
	cmpb	#'*'
	bne	sf_wd
	bset	FLAGS,y,#SUP
	inx
sf_wd:
	ldab	0,x
	subb	#'0'
	cmpb	#9
	bhi	sf_len
	bset	FLAGS,y,#WID
	clra
	clrb
	std	WIDTH,y
sf_wdl:
	ldab	0,x
	subb	#'0'
	cmpb	#9
	bhi	sf_len
	inx
	clra
	pshd
	ldd	WIDTH,y
	lsld
	pshd
	lsld
	lsld
	addd	2,s+
	addd	2,s+
	std	WIDTH,y
	bra	sf_wdl
sf_len:
	ldab	0,x
	cmpb	#'h'
	bne	sf_l
	inx
	bset	FLAGS,y,#HALF
	ldab	0,x
	cmpb	#'h'
	bne	sf_letter
	inx
	bset	FLAGS,y,#CHAR
	bra	sf_letter
sf_l:
	cmpb	#'z'
	beq	sf_lint
	cmpb	#'t'
	beq	sf_lint
	cmpb	#'j'
	beq	sf_lng
	cmpb	#'L'
	beq	sf_lng
	cmpb	#'l'
	bne	sf_letter
	inx
	bset	FLAGS,y,#LONG
	ldab	0,x
	cmpb	#'l'
	bne	sf_letter
sf_lng:
	inx
	bset	FLAGS,y,#LONG
	bra	sf_letter
sf_lint:
	inx
sf_letter:
	ldab	1,x+
	stx	FMT,y
	stab	CONV,y
	lbeq	sf_end
	cmpb	#'n'
	lbeq	sf_n
	cmpb	#'c'
	lbeq	sf_chr
	cmpb	#'['
	lbeq	sf_scan
	jsr	sf_skipws
	lbcs	sf_input
	ldab	CONV,y
	cmpb	#'%'
	beq	sf_literal
	cmpb	#'s'
	lbeq	sf_str
	ldx	#sf_ints
sf_find:
	ldaa	0,x
	beq	sf_other
	cmpb	0,x
	beq	sf_int
	leax	3,x
	bra	sf_find
sf_other:
	orab	#$20
	cmpb	#'e'
	lbeq	sf_float
	cmpb	#'f'
	lbeq	sf_float
	cmpb	#'g'
	lbeq	sf_float
	cmpb	#'a'
	lbeq	sf_float
	lbra	sf_end
; integer conversions: letter, base (0: by the prefix), signed
sf_ints:
	dc.b	'd',10,1,'i',0,1,'u',10,0,'o',8,0,'x',16,0,'X',16,0,'p',16,0,0

; an integer, read as strtol or strtoul would
sf_int:
	cmpb	#'p'
	bne	si_go
	bclr	FLAGS,y,#LONG+CHAR
si_go:
	ldd	1,x
	staa	BASE,y
	stab	SGN,y
	clra
	clrb
	std	VAL,y
	std	VAL+2,y
	staa	NEG,y
	staa	OVF,y
	staa	ANYD,y
	jsr	sf_next
	tsta
	lbmi	si_end
	cmpb	#'-'
	bne	si_plus
	inc	NEG,y
	bra	si_sign
si_plus:
	cmpb	#'+'
	bne	si_prefix
si_sign:
	jsr	sf_next
	tsta
	lbmi	si_end
si_prefix:
	cmpb	#'0'
	bne	si_nozero
	ldaa	#1
	staa	ANYD,y
	jsr	sf_next
	tsta
	bmi	si_end
	stab	CH,y
	orab	#$20
	cmpb	#'x'
	bne	si_oct
	ldaa	BASE,y
	beq	si_hex
	cmpa	#16
	bne	si_oct
si_hex:
	ldaa	#16
	staa	BASE,y
	jsr	sf_next
	tsta
	bmi	si_end
	bra	si_digits
si_oct:
	ldab	CH,y
	tst	BASE,y
	bne	si_digits
	ldaa	#8
	staa	BASE,y
	bra	si_digits
si_nozero:
	tst	BASE,y
	bne	si_digits
	ldaa	#10
	staa	BASE,y
si_digits:
	stab	CH,y
	jsr	__stdig
	cmpb	BASE,y
	bhs	si_stop
	ldaa	BASE,y
	leax	VAL,y
	jsr	__stacc
	bcc	si_ok
	ldaa	#1
	staa	OVF,y
si_ok:
	ldaa	#1
	staa	ANYD,y
	jsr	sf_next
	tsta
	bpl	si_digits
	bra	si_end
si_stop:
	ldab	CH,y
	jsr	sf_unget
si_end:
	tst	ANYD,y
	lbeq	sf_fail
	leax	VAL,y
	jsr	__stres
	jsr	sf_store
	lbra	sf_done

; %n: the characters read so far (no field is counted)
sf_n:
	ldd	NREAD,y
	ldx	#0
	jsr	sf_store
	lbra	sf_loop

; %c: width characters (1 without a width), no zero after them
sf_chr:
	brset	FLAGS,y,#WID,sc_w
	ldd	#1
	std	WIDTH,y
sc_w:
	jsr	sf_dest
	jsr	sf_next
	tsta
	lbmi	sf_input
sc_loop:
	jsr	sf_keep
	jsr	sf_next
	tsta
	bpl	sc_loop
	lbra	sf_done

; %s: characters up to white space
sf_str:
	jsr	sf_dest
st_loop:
	jsr	sf_next
	tsta
	bmi	st_end
	jsr	sf_space
	bcs	st_stop
	jsr	sf_keep
	bra	st_loop
st_stop:
	jsr	sf_unget
st_end:
	jsr	sf_term
	lbra	sf_done

; %[: characters of the set (at least one)
sf_scan:
	ldx	FMT,y
	clr	NEGSET,y
	ldab	0,x
	cmpb	#'^'
	bne	ss_1
	inc	NEGSET,y
	inx
ss_1:
	stx	SET,y
	ldab	0,x
	cmpb	#']'
	bne	ss_2
	inx
ss_2:
	ldab	0,x
	lbeq	sf_end
	cmpb	#']'
	beq	ss_3
	inx
	bra	ss_2
ss_3:
	stx	SETEND,y
	inx
	stx	FMT,y
	jsr	sf_dest
	clr	ANYD,y
	jsr	sf_next
	tsta
	lbmi	sf_input
ss_loop:
	jsr	sf_inset
	bcc	ss_stop
	jsr	sf_keep
	ldaa	#1
	staa	ANYD,y
	jsr	sf_next
	tsta
	bpl	ss_loop
	bra	ss_end
ss_stop:
	jsr	sf_unget
ss_end:
	tst	ANYD,y
	lbeq	sf_fail
	jsr	sf_term
	lbra	sf_done

; floating conversions: the longest text that strtod's syntax begins
; with (at most 63 characters), converted by strtod's engine
sf_float:
	ldab	#1
	brclr	FLAGS,y,#LONG,sl_sgl
	ldab	MODE,y
sl_sgl:
	stab	FSGL,y
	ldd	WIDTH,y
	cpd	#63
	bls	sl_w
	ldd	#63
	std	WIDTH,y
sl_w:
	leax	FBUF,y
	stx	FPTR,y
	clr	ANYD,y
	jsr	sf_next
	tsta
	lbmi	sl_end
	cmpb	#'-'
	beq	sl_sign
	cmpb	#'+'
	bne	sl_body
sl_sign:
	jsr	sl_take
	lbmi	sl_end
sl_body:
	stab	CH,y
	orab	#$20
	cmpb	#'i'
	lbeq	sl_inf
	cmpb	#'n'
	lbeq	sl_nan
	ldaa	#10
	staa	BASE,y
	ldab	CH,y
	cmpb	#'0'
	bne	sl_int
	ldaa	#1
	staa	ANYD,y
	jsr	sl_take
	lbmi	sl_end
	tba
	oraa	#$20
	cmpa	#'x'
	bne	sl_int
	ldaa	#16
	staa	BASE,y
	clr	ANYD,y
	jsr	sl_take
	lbmi	sl_end
sl_int:
	jsr	sl_digit
	bcc	sl_point
	ldaa	#1
	staa	ANYD,y
	jsr	sl_take
	lbmi	sl_end
	bra	sl_int
sl_point:
	cmpb	#'.'
	bne	sl_exp
	jsr	sl_take
	lbmi	sl_end
sl_frac:
	jsr	sl_digit
	bcc	sl_exp
	ldaa	#1
	staa	ANYD,y
	jsr	sl_take
	lbmi	sl_end
	bra	sl_frac
; e, or p after 0x
sl_exp:
	tst	ANYD,y
	beq	sl_stop
	ldaa	#'e'
	psha
	ldaa	BASE,y
	cmpa	#16
	pula
	bne	sl_e1
	ldaa	#'p'
sl_e1:
	pshb
	orab	#$20
	cba
	pulb
	bne	sl_stop
	jsr	sl_take
	bmi	sl_end
	cmpb	#'+'
	beq	sl_esign
	cmpb	#'-'
	bne	sl_edig
sl_esign:
	jsr	sl_take
	bmi	sl_end
sl_edig:
	tba
	suba	#'0'
	cmpa	#9
	bhi	sl_stop
	jsr	sl_take
	bmi	sl_end
	bra	sl_edig
sl_stop:
	jsr	sf_unget
sl_end:
	ldx	FPTR,y
	clr	0,x
	tst	ANYD,y
	lbeq	sf_fail
	clra
	ldab	FSGL,y
	pshy
	pshd
	leax	FBUF,y
	tfr	x,d
	leax	FVAL,y
	puly
	jsr	__stod
	puly
	brset	FLAGS,y,#SUP,sl_done
	jsr	sf_dest
	pshy
	leax	FVAL,y
	tst	FSGL,y
	bne	sl_single
	ldy	DEST,y
	jsr	__fppackd
	bra	sl_packed
sl_single:
	ldy	DEST,y
	jsr	__fppackf
sl_packed:
	puly
sl_done:
	lbra	sf_done
; B appended to the field's text, the next character read (N set at the
; end of the input or the width)
sl_take:
	jsr	sf_put
	jsr	sf_next
	tsta
	rts
; C set when B is a digit of the field's base; B kept
sl_digit:
	pshb
	jsr	__stdig
	cmpb	BASE,y
	pulb
	rts
; inf, infinity, nan: as far as the letters match, 3 of them or the
; whole word ("infin" is a matching failure, as "0x" is)
sl_inf:
	ldx	#w_inf
	bra	sl_word
sl_nan:
	ldx	#w_nan
sl_word:
	stx	SET,y
	stx	SETEND,y
sw_loop:
	ldx	SET,y
	ldaa	0,x
	beq	sw_end
	ldab	CH,y
	orab	#$20
	cba
	bne	sw_stop
	ldab	CH,y
	jsr	sf_put
	ldx	SET,y
	inx
	stx	SET,y
	tst	0,x
	beq	sw_end
	jsr	sf_next
	tsta
	bmi	sw_end
	stab	CH,y
	bra	sw_loop
sw_stop:
	ldab	CH,y
	jsr	sf_unget
sw_end:
	ldd	SET,y
	subd	SETEND,y
	cpd	#3
	lblo	sl_end
	beq	sw_ok
	ldx	SET,y
	tst	0,x
	lbne	sl_end
sw_ok:
	ldaa	#1
	staa	ANYD,y
	lbra	sl_end
w_inf:	dc.b	"infinity",0
w_nan:	dc.b	"nan",0

; a field done: counted unless suppressed
sf_done:
	ldaa	#1
	staa	DONE,y
	brset	FLAGS,y,#SUP,sf_dn
	ldx	NASG,y
	inx
	stx	NASG,y
sf_dn:
	lbra	sf_loop
; the input ended where a directive needed a character
sf_input:
	ldaa	#1
	staa	INFAIL,y
sf_fail:
	tst	INFAIL,y
	beq	sf_end
	tst	DONE,y
	bne	sf_end
	ldd	#-1
	bra	sf_ret
sf_end:
	ldd	NASG,y
sf_ret:
	leas	FRAME,s
	rts

; the next character (D; -1 at the end), counted
sf_get:
	jsr	[GET,y]
	tsta
	bmi	sg_out
	ldx	NREAD,y
	inx
	stx	NREAD,y
sg_out:
	rts
; B given back
sf_unget:
	jsr	[UNGET,y]
	ldx	NREAD,y
	dex
	stx	NREAD,y
	rts
; the next character of the field: -2 when its width is used up
sf_next:
	ldx	WIDTH,y
	beq	sn_none
	dex
	stx	WIDTH,y
	bra	sf_get
sn_none:
	ldd	#-2
	rts
; skips white space; C set at the end of the input
sf_skipws:
	bsr	sf_get
	tsta
	bmi	sw_eof
	bsr	sf_space
	bcs	sf_skipws
	bsr	sf_unget
	clc
	rts
sw_eof:
	sec
	rts
; C set when B is white space; B kept
sf_space:
	cmpb	#' '
	beq	sp_yes
	cmpb	#9
	blo	sp_no
	cmpb	#14
	blo	sp_yes
sp_no:
	clc
	rts
sp_yes:
	sec
	rts
; C set when B is in the set (SET to SETEND), B kept
sf_inset:
	ldx	SET,y
in_loop:
	cpx	SETEND,y
	bhs	in_none
	ldaa	1,x
	cmpa	#'-'
	bne	in_one
	leax	2,x
	cpx	SETEND,y
	leax	-2,x
	bhs	in_one
	cmpb	0,x
	blo	in_skip
	cmpb	2,x
	bls	in_found
in_skip:
	leax	3,x
	bra	in_loop
in_one:
	cmpb	0,x
	beq	in_found
	inx
	bra	in_loop
in_none:
	tst	NEGSET,y
	bne	in_yes
in_no:
	clc
	rts
in_found:
	tst	NEGSET,y
	bne	in_no
in_yes:
	sec
	rts
; the destination of a field: the next pointer argument (not taken when
; the field is suppressed)
sf_dest:
	brset	FLAGS,y,#SUP,sd_out
	ldx	ARGP,y
	ldd	2,x+
	stx	ARGP,y
	std	DEST,y
sd_out:
	rts
; B stored at the destination (unless suppressed)
sf_keep:
	brset	FLAGS,y,#SUP,sk_out
	ldx	DEST,y
	stab	1,x+
	stx	DEST,y
sk_out:
	rts
; the zero that ends a string
sf_term:
	clrb
	bra	sf_keep
; B appended to the text of a floating field
sf_put:
	ldx	FPTR,y
	stab	1,x+
	stx	FPTR,y
	rts
; X:D stored at the next pointer as the length says (unless suppressed)
sf_store:
	brset	FLAGS,y,#SUP,sr_out
	pshd
	pshx
	bsr	sf_dest
	ldx	DEST,y
	brset	FLAGS,y,#LONG,sr_long
	leas	2,s
	puld
	brset	FLAGS,y,#CHAR,sr_char
	std	0,x
	rts
sr_char:
	stab	0,x
	rts
sr_long:
	puld
	std	0,x
	puld
	std	2,x
sr_out:
	rts
	end
