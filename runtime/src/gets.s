; char *gets(char *s)   s in D; reads through getchar (__getc) up to a line
;                       feed (not stored) or the end of the input and ends
;                       s with a zero; returns s, or a null pointer (s
;                       unchanged) when the input ended before any
;                       character. Y kept.
	xdef	_gets
	xref	__getc
	switch	.text
_gets:
	pshy
	pshd
	tfr	d,y
gs_loop:
	jsr	__getc
	tsta
	bmi	gs_eof
	cmpb	#10
	beq	gs_end
	stab	1,y+
	bra	gs_loop
gs_eof:
	cpy	0,s
	bne	gs_end
	leas	2,s
	clra
	clrb
	puly
	rts
gs_end:
	clr	0,y
	puld
	puly
	rts
	end
