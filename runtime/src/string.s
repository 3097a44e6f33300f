; Strings. The first argument comes in D, the others on the stack above
; the return address; the result is in D; Y is kept.
; size_t strlen(const char *s)
; char *strcpy(char *d, const char *s)
; char *strncpy(char *d, const char *s, size_t n)   pads d with zeros to n
; char *strcat(char *d, const char *s)
; int strcmp(const char *a, const char *b)
; int strncmp(const char *a, const char *b, size_t n)
;     the difference of the first differing characters (unsigned), or 0
; char *strchr(const char *s, int c)   the first c in s (the terminator
;     counts), or a null pointer
	xdef	_strlen,_strcpy,_strncpy,_strcat,_strcmp,_strncmp,_strchr
	switch	.text
_strlen:
	pshd
	tfr	d,x
sl_loop:
	tst	1,x+
	bne	sl_loop
	tfr	x,d
	subd	2,s+
	subd	#1
	rts
_strcat:
	pshy
	pshd
	tfr	d,x
sc_end:
	tst	1,x+
	bne	sc_end
	dex
	ldy	6,s
	bra	cp_loop
_strcpy:
	pshy
	pshd
	ldx	0,s
	ldy	6,s
cp_loop:
	ldaa	1,y+
	staa	1,x+
	bne	cp_loop
sx_out:
	puld
	puly
	rts
_strncpy:
	pshy
	pshd
	ldx	0,s
	ldy	6,s
	ldd	8,s
	beq	sx_out
sn_loop:
	ldaa	1,y+
	staa	1,x+
	beq	sn_pad
	ldd	8,s
	subd	#1
	std	8,s
	bne	sn_loop
	bra	sx_out
sn_pad:
	ldd	8,s
	subd	#1
	std	8,s
	beq	sx_out
	clr	1,x+
	bra	sn_pad
_strcmp:
	pshy
	pshd
	ldx	0,s
	ldy	6,s
sm_loop:
	ldaa	1,x+
	cmpa	1,y+
	bne	sm_diff
	tsta
	bne	sm_loop
sm_zero:
	clra
	clrb
	bra	sm_out
sm_diff:
	ldab	-1,x
	clra
	subb	-1,y
	sbca	#0
sm_out:
	leas	2,s
	puly
	rts
_strncmp:
	pshy
	pshd
	ldx	0,s
	ldy	6,s
	ldd	8,s
	beq	sm_zero
sk_loop:
	ldaa	1,x+
	cmpa	1,y+
	bne	sm_diff
	tsta
	beq	sm_zero
	ldd	8,s
	subd	#1
	std	8,s
	bne	sk_loop
	bra	sm_zero
_strchr:
	tfr	d,x
sh_loop:
	ldaa	0,x
	cmpa	3,s
	beq	sh_found
	tsta
	beq	sh_none
	inx
	bra	sh_loop
sh_found:
	tfr	x,d
	rts
sh_none:
	clra
	clrb
	rts
	end
