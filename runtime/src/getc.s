; The library's way to getchar: the library's own or one the program
; defines, which is compiled C and so may change D, X and Y; and the one
; character scanf reads past a field and gives back.
; __getc    D = the character given back, if any, else getchar's result
;           (a character 0-255, or EOF). X and Y kept.
; __ungetc  gives B back: the next __getc, or the library's getchar,
;           returns it. A program's own getchar does not see it. X and Y
;           kept.
; __gcback  the character given back plus one (0: none).
	xdef	__getc,__ungetc,__gcback
	xref	_getchar
	switch	.text
__getc:
	ldd	__gcback
	beq	gk_read
	movw	#0,__gcback
	subd	#1
	rts
gk_read:
	pshx
	pshy
	jsr	_getchar
	puly
	pulx
	rts
__ungetc:
	clra
	addd	#1
	std	__gcback
	rts
	switch	.bss
__gcback:	ds.b	2
	end
