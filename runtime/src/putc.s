; The library's way to putchar: the library's own or one the program
; defines, which is compiled C and so may change D, X and Y.
; __putc   B = a character; calls putchar with D = the character as an
;          unsigned char (A cleared), as C passes it; returns putchar's
;          result in D (EOF when it could not write). X and Y kept.
	xdef	__putc
	xref	_putchar
	switch	.text
__putc:
	pshx
	pshy
	clra
	jsr	_putchar
	puly
	pulx
	rts
	end
