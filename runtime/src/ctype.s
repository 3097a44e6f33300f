; The character tests of <ctype.h> for the "C" locale:
;   int isalnum(int c) ... int isxdigit(int c)
;   c in D, an unsigned char value or EOF (-1); the result in D is not 0
;   when c is of the class. Values from 0x80 and EOF are of no class.
;   One table gives each character of 0-0x7f its classes, a bit each:
;   1 upper case, 2 lower case, 4 digit, 8 white space, $10 punctuation,
;   $20 control, $40 hexadecimal letter, $80 the blank. X is changed,
;   Y kept.
	xdef	_isalnum,_isalpha,_iscntrl,_isdigit,_isgraph,_islower,_isprint,_ispunct,_isspace,_isupper,_isxdigit
	switch	.text
_isalnum:
	tsta
	bne	ct_no
	ldaa	#$07
	bra	ct_test
_isalpha:
	tsta
	bne	ct_no
	ldaa	#$03
	bra	ct_test
_iscntrl:
	tsta
	bne	ct_no
	ldaa	#$20
	bra	ct_test
_isdigit:
	tsta
	bne	ct_no
	ldaa	#$04
	bra	ct_test
_isgraph:
	tsta
	bne	ct_no
	ldaa	#$17
	bra	ct_test
_islower:
	tsta
	bne	ct_no
	ldaa	#$02
	bra	ct_test
_isprint:
	tsta
	bne	ct_no
	ldaa	#$97
	bra	ct_test
_ispunct:
	tsta
	bne	ct_no
	ldaa	#$10
	bra	ct_test
_isspace:
	tsta
	bne	ct_no
	ldaa	#$08
	bra	ct_test
_isupper:
	tsta
	bne	ct_no
	ldaa	#$01
	bra	ct_test
_isxdigit:
	tsta
	bne	ct_no
	ldaa	#$44
	bra	ct_test
ct_test:
	tstb
	bmi	ct_no
	ldx	#ct_table
	anda	b,x
	tab
	clra
	rts
ct_no:
	clra
	clrb
	rts
ct_table:
	dc.b	$20,$20,$20,$20,$20,$20,$20,$20,$20,$28,$28,$28,$28,$28,$20,$20
	dc.b	$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20
	dc.b	$88,$10,$10,$10,$10,$10,$10,$10,$10,$10,$10,$10,$10,$10,$10,$10
	dc.b	$04,$04,$04,$04,$04,$04,$04,$04,$04,$04,$10,$10,$10,$10,$10,$10
	dc.b	$10,$41,$41,$41,$41,$41,$41,$01,$01,$01,$01,$01,$01,$01,$01,$01
	dc.b	$01,$01,$01,$01,$01,$01,$01,$01,$01,$01,$01,$10,$10,$10,$10,$10
	dc.b	$10,$42,$42,$42,$42,$42,$42,$02,$02,$02,$02,$02,$02,$02,$02,$02
	dc.b	$02,$02,$02,$02,$02,$02,$02,$02,$02,$02,$02,$10,$10,$10,$10,$20
	end
