; void *realloc(void *p, size_t size)
;   p in D, size on the stack above the return address. A null p is
;   malloc(size); a size of 0 frees p and returns a null pointer. Else the
;   block keeps its place when it can: it shrinks (the rest is freed), or
;   grows into the free block after it or by moving the break when it ends
;   there; otherwise its bytes move to a new block and the old one is
;   freed. Returns the block's address, or a null pointer when the heap
;   cannot hold size bytes, with p left as it was. Y is kept.
	xdef	_realloc
	xref	_malloc,_free,_sbreak,_memcpy,__hfree,__hneed
	switch	.text
_realloc:
	pshy
	pshd
	tbne	d,rl_have
	ldd	6,s
	jsr	_malloc
	bra	rl_out
rl_have:
	ldd	6,s
	bne	rl_size
	ldd	0,s
	jsr	_free
	clra
	clrb
	bra	rl_out
rl_size:
	jsr	__hneed
	bcs	rl_none
	pshd
	ldx	2,s
	leax	-2,x
	ldd	0,x
	cpd	0,s
	bhs	rl_trim
	leax	d,x
	pshx
	clra
	clrb
	jsr	_sbreak
	cpd	2,s+
	bne	rl_next
	ldx	2,s
	ldd	0,s
	subd	-2,x
	jsr	_sbreak
	tbeq	d,rl_move
	ldx	2,s
	movw	0,s,-2,x
	bra	rl_keep
rl_next:
	ldx	2,s
	ldd	-2,x
	leax	d,x
	leax	-2,x
	ldy	#__hfree
rl_walk:
	cpx	0,y
	beq	rl_join
	ldy	0,y
	beq	rl_move
	leay	2,y
	bra	rl_walk
rl_join:
	ldd	0,x
	ldx	2,s
	addd	-2,x
	cpd	0,s
	blo	rl_move
	ldx	0,y
	movw	2,x,0,y
	ldx	2,s
	leax	-2,x
	std	0,x
rl_trim:
	subd	0,s
	cpd	#4
	blo	rl_keep
	movw	0,s,0,x
	pshd
	ldd	2,s
	leax	d,x
	puld
	std	0,x
	leax	2,x
	tfr	x,d
	jsr	_free
rl_keep:
	ldd	2,s
	bra	rl_drop
rl_move:
	ldd	8,s
	jsr	_malloc
	tbeq	d,rl_drop
	ldx	2,s
	ldy	-2,x
	leay	-2,y
	pshy
	pshx
	jsr	_memcpy
	leas	4,s
	pshd
	ldd	4,s
	jsr	_free
	puld
rl_drop:
	leas	2,s
rl_out:
	leas	2,s
	puly
	rts
rl_none:
	clra
	clrb
	bra	rl_out
	end
