; Character output through SCI0 (the simulator writes every transmitted
; byte to its standard output).
; int putchar(int c)        c in D; waits for TDRE, sends the low byte and
;                           returns it as an unsigned char; X and Y kept
; int puts(const char *s)   s in D; sends the string and a line feed,
;                           returns 0; Y kept
	xdef	_putchar,_puts
	switch	.text
SCI0SR1:	equ	$cc
SCI0DRL:	equ	$cf
_putchar:
	brclr	SCI0SR1,#$80,_putchar
	stab	SCI0DRL
	clra
	rts
_puts:
	tfr	d,x
pt_loop:
	ldab	1,x+
	beq	pt_nl
	bsr	_putchar
	bra	pt_loop
pt_nl:
	ldab	#10
	bsr	_putchar
	clrb
	rts
	end
