; int scanf(const char *format, ...)
;
; The format comes in D, the pointers on the stack above the return
; address. Reads through the engine of sformat.s, each character taken
; with getchar (by __getc: the library's, which reads the serial input, or
; the program's own) and the character after a field given back (to the
; next scanf, gets or library getchar). ___scanff (C's __scanff) is scanf
; for programs compiled with -f (%lf stores a single; stdio.h names it).
; Y is kept.
	xdef	_scanf,___scanff
	xref	__sfmt,__getc,__ungetc
	switch	.text
___scanff:
	pshy
	ldy	#1
	bra	sc_go
_scanf:
	pshy
	ldy	#0
sc_go:
	pshy
	ldy	#0
	pshy
	ldy	#__ungetc
	pshy
	ldy	#__getc
	pshy
	leax	12,s
	jsr	__sfmt
	leas	8,s
	puly
	rts
	end
