; int sprintf(char *s, const char *format, ...)
;
; s comes in D, the format and the other arguments on the stack above the
; return address. Writes into s what printf would write, with the same
; engine (pformat.s), ends it with a zero and returns the number of
; characters (without the zero). ___sprintff is sprintf for programs
; compiled with -f (stdio.h names it). Y is kept.
	xdef	_sprintf,___sprintff
	xref	__pfmt
	switch	.text
SPTR:	equ	70
___sprintff:
	pshy
	ldy	#1
	bra	sp_go
_sprintf:
	pshy
	ldy	#0
sp_go:
	pshd
	pshy
	pshd
	ldy	#sp_put
	pshy
	leax	14,s
	ldd	12,s
	jsr	__pfmt
	leas	6,s
	pulx
	clr	d,x
	puly
	rts
; the sink: B stored at the engine's sink pointer (Y = its frame)
sp_put:
	ldx	SPTR,y
	stab	1,x+
	stx	SPTR,y
	rts
	end
