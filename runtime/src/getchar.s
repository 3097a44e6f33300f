; Character input through SCI0 (the simulator takes it from its standard
; input; the end of the input reaches the chip as a break on the line).
; int getchar(void)     the next byte (0-255), or EOF (-1) once the input
;                       has ended; the receiver is on only while getchar
;                       waits, so transmitting never waits for input.
;                       X and Y kept.
; char *gets(char *s)   s in D; reads up to a line feed (not stored) or the
;                       end of the input and ends s with a zero; returns
;                       s, or a null pointer (s unchanged) when the input
;                       ended before any character. Y kept.
; __ungetc              gives B back: the next getchar returns it (scanf
;                       reads one character ahead). X and Y kept.
	xdef	_getchar,_gets,__ungetc
	switch	.text
SCI0CR2:	equ	$cb
SCI0SR1:	equ	$cc
SCI0DRL:	equ	$cf
_getchar:
	ldd	gc_back
	beq	gc_read
	movw	#0,gc_back
	subd	#1
	rts
gc_read:
	bset	SCI0CR2,#$04
gc_wait:
	ldaa	SCI0SR1
	bita	#$20
	beq	gc_wait
	ldab	SCI0DRL
	bclr	SCI0CR2,#$04
	bita	#$02
	bne	gc_eof
	clra
	rts
gc_eof:
	ldd	#-1
	rts
__ungetc:
	clra
	addd	#1
	std	gc_back
	rts
_gets:
	pshy
	pshd
	tfr	d,y
gs_loop:
	jsr	_getchar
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
	switch	.bss
gc_back:	ds.b	2
	end
