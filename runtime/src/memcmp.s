; int memcmp(const void *s1, const void *s2, size_t n)
;   s1 in D, s2 and n on the stack above the return address; returns the
;   difference of the first differing bytes (as unsigned chars), or 0;
;   Y is kept. Compares a word at a time, four words to a round, then the
;   two words, the word and the byte that are left.
	xdef	_memcmp
	switch	.text
_memcmp:
	pshy
	tfr	d,x
	ldd	6,s
	andb	#$f8
	leay	d,x
	pshy
	ldy	6,s
	bra	mp_test
mp_loop:
	ldd	2,x+
	cpd	2,y+
	bne	mp_word
	ldd	2,x+
	cpd	2,y+
	bne	mp_word
	ldd	2,x+
	cpd	2,y+
	bne	mp_word
	ldd	2,x+
	cpd	2,y+
	bne	mp_word
mp_test:
	cpx	0,s
	bne	mp_loop
	ldab	9,s
	bitb	#4
	beq	mp_two
	ldd	2,x+
	cpd	2,y+
	bne	mp_word
	ldd	2,x+
	cpd	2,y+
	bne	mp_word
	ldab	9,s
mp_two:
	bitb	#2
	beq	mp_one
	ldd	2,x+
	cpd	2,y+
	bne	mp_word
	ldab	9,s
mp_one:
	bitb	#1
	beq	mp_same
	ldab	0,x
	clra
	subb	0,y
	sbca	#0
	bra	mp_out
mp_same:
	clra
	clrb
mp_out:
	leas	2,s
	puly
	rts
mp_word:
	cmpa	-2,y
	bne	mp_high
	ldab	-1,x
	clra
	subb	-1,y
	sbca	#0
	bra	mp_out
mp_high:
	ldab	-2,x
	clra
	subb	-2,y
	sbca	#0
	bra	mp_out
	end
