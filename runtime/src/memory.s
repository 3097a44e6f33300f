; Memory blocks. The first argument comes in D, the others on the stack
; above the return address; the result is in D; Y is kept.
; void *memcpy(void *d, const void *s, size_t n)
; void *memmove(void *d, const void *s, size_t n)   (overlap allowed)
; void *memset(void *d, int c, size_t n)
; int memcmp(const void *a, const void *b, size_t n)
;     the difference of the first differing bytes (unsigned), or 0
	xdef	_memcpy,_memmove,_memset,_memcmp
	switch	.text
_memcpy:
	pshy
	pshd
	ldx	0,s
	ldy	6,s
	ldd	8,s
	beq	mm_done
mc_loop:
	movb	1,y+,1,x+
	subd	#1
	bne	mc_loop
mm_done:
	puld
	puly
	rts
_memmove:
	pshy
	pshd
	ldx	0,s
	ldy	6,s
	ldd	8,s
	beq	mm_done
	cpx	6,s
	bls	mc_loop
	leax	d,x
	leay	d,y
mv_back:
	movb	1,-y,1,-x
	subd	#1
	bne	mv_back
	bra	mm_done
_memset:
	pshy
	pshd
	ldx	0,s
	ldy	8,s
	beq	mm_done
	ldab	7,s
ms_loop:
	stab	1,x+
	dbne	y,ms_loop
	bra	mm_done
_memcmp:
	pshy
	pshd
	ldx	0,s
	ldy	6,s
	ldd	8,s
	beq	mp_out
mp_loop:
	ldaa	1,x+
	cmpa	1,y+
	bne	mp_diff
	ldd	8,s
	subd	#1
	std	8,s
	bne	mp_loop
	bra	mp_out
mp_diff:
	ldab	-1,x
	clra
	subb	-1,y
	sbca	#0
mp_out:
	leas	2,s
	puly
	rts
	end
