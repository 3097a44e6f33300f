; size_t strlen(const char *s)
;   s in D; returns the number of characters before the terminator; Y is
;   kept. After an odd first byte the string is read a word at a time from
;   even addresses (4 cycles a character).
	xdef	_strlen
	switch	.text
_strlen:
	pshd
	tfr	d,x
	bitb	#1
	beq	sl_loop
	tst	1,x+
	beq	sl_low
sl_loop:
	ldd	2,x+
	tsta
	beq	sl_high
	tstb
	beq	sl_low
	ldd	2,x+
	tsta
	beq	sl_high
	tstb
	bne	sl_loop
sl_low:
	dex
	tfr	x,d
	subd	2,s+
	rts
sl_high:
	dex
	bra	sl_low
	end
