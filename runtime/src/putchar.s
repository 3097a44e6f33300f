; Character output through SCI0 (the simulator writes every transmitted
; byte to its standard output).
; int putchar(int c)   c in D; waits for TDRE, sends the low byte and
;                      returns it as an unsigned char; X and Y kept
; A program may define its own putchar instead (printf and puts call it
; through __putc).
	xdef	_putchar
	switch	.text
SCI0SR1:	equ	$cc
SCI0DRL:	equ	$cf
_putchar:
	brclr	SCI0SR1,#$80,_putchar
	stab	SCI0DRL
	clra
	rts
	end
