; Character input through SCI0 (the simulator takes it from its standard
; input; the end of the input reaches the chip as a break on the line).
; int getchar(void)     the character scanf gave back (getc.s), if any;
;                       else the next byte (0-255), or EOF (-1) once the
;                       input has ended; the receiver is on only while
;                       getchar waits, so transmitting never waits for
;                       input. X and Y kept.
; A program may define its own getchar instead (scanf and gets call it
; through __getc).
	xdef	_getchar
	xref	__gcback
	switch	.text
SCI0CR2:	equ	$cb
SCI0SR1:	equ	$cc
SCI0DRL:	equ	$cf
_getchar:
	ldd	__gcback
	beq	gc_read
	movw	#0,__gcback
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
	end
