; int sscanf(const char *s, const char *format, ...)
;
; s comes in D, the format and the pointers on the stack above the return
; address. Reads s as scanf reads its input, with the same engine
; (sformat.s); the end of s is the end of the input. ___sscanff (C's
; __sscanff) is sscanf for programs compiled with -f (stdio.h names it).
; Y is kept.
	xdef	_sscanf,___sscanff
	xref	__sfmt
	switch	.text
SPTR:	equ	12		; the engine's source pointer
___sscanff:
	pshy
	ldy	#1
	bra	ss_go
_sscanf:
	pshy
	ldy	#0
ss_go:
	pshy
	pshd
	ldy	#ss_unget
	pshy
	ldy	#ss_get
	pshy
	leax	14,s
	ldd	12,s
	jsr	__sfmt
	leas	8,s
	puly
	rts
; the next character of s, or -1 at its end (Y = the engine's frame)
ss_get:
	ldx	SPTR,y
	ldab	0,x
	beq	ss_end
	inx
	stx	SPTR,y
	clra
	rts
ss_end:
	ldd	#-1
	rts
; the last character given back
ss_unget:
	ldx	SPTR,y
	dex
	stx	SPTR,y
	rts
	end
