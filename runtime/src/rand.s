; int rand(void)
;   the next pseudo-random number, 0 to 32767 (RAND_MAX): the state becomes
;   state * 1103515245 + 12345 (32 bits) and its bits 16-30 are the result.
; void srand(unsigned int seed)
;   seed in D becomes the state; before any srand the state is 1.
; Y is kept.
	xdef	_rand,_srand
	switch	.data
rn_state:
	dc.w	0,1
	switch	.text
_srand:
	std	rn_state+2
	movw	#0,rn_state
	rts
_rand:
	pshy
	ldd	rn_state+2
	ldy	#$41c6
	emul
	pshd
	ldd	rn_state
	ldy	#$4e6d
	emul
	addd	0,s
	std	0,s
	ldd	rn_state+2
	ldy	#$4e6d
	emul
	addd	#12345
	std	rn_state+2
	tfr	y,d
	adcb	#0
	adca	#0
	addd	2,s+
	std	rn_state
	anda	#$7f
	puly
	rts
	end
