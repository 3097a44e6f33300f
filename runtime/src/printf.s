; int printf(const char *format, ...)
;
; The format comes in D, the other arguments on the stack above the return
; address. Formats through the engine of pformat.s, each character sent
; through putchar (by __putc: the library's or the program's own); returns
; the number of characters. ___printff is printf for programs compiled
; with -f (a double argument is a single; stdio.h names it). Y is kept.
	xdef	_printf,___printff
	xref	__pfmt,__putc
	switch	.text
___printff:
	pshy
	ldy	#1
	bra	pr_go
_printf:
	pshy
	ldy	#0
pr_go:
	pshy
	ldy	#0
	pshy
	ldy	#__putc
	pshy
	leax	10,s
	jsr	__pfmt
	leas	6,s
	puly
	rts
	end
