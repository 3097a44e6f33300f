; void free(void *p)
;   p in D, a block malloc, calloc or realloc gave (a null pointer does
;   nothing): the block joins the free blocks, merged with a free block
;   just before or after it; a free block that then ends at the break is
;   given back to sbreak. Y is kept.
	xdef	_free
	xref	__hfree,_sbreak
	switch	.text
_free:
	tbeq	d,fr_none
	pshy
	subd	#2
	pshd
	tfr	d,x
	ldy	#__hfree
fr_find:
	ldd	0,y
	beq	fr_here
	cpd	0,s
	bhs	fr_here
	tfr	d,y
	leay	2,y
	bra	fr_find
fr_here:
	std	2,x
	stx	0,y
	ldd	0,x
	addd	0,s
	cpd	2,x
	bne	fr_before
	pshy
	ldy	2,x
	ldd	0,x
	addd	0,y
	std	0,x
	movw	2,y,2,x
	puly
fr_before:
	cpy	#__hfree
	beq	fr_last
	leay	-2,y
	tfr	y,d
	addd	0,y
	cpd	0,s
	bne	fr_last
	ldd	0,y
	addd	0,x
	std	0,y
	movw	2,x,2,y
	tfr	y,x
fr_last:
	ldd	2,x
	bne	fr_done
	pshx
	clra
	clrb
	jsr	_sbreak
	pulx
	pshd
	tfr	x,d
	addd	0,x
	cpd	2,s+
	bne	fr_done
	ldy	#__hfree
fr_link:
	cpx	0,y
	beq	fr_cut
	ldy	0,y
	leay	2,y
	bra	fr_link
fr_cut:
	movw	#0,0,y
	ldd	0,x
	coma
	comb
	addd	#1
	jsr	_sbreak
fr_done:
	leas	2,s
	puly
fr_none:
	rts
	end
