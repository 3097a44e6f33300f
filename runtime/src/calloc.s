; void *calloc(size_t n, size_t size)
;   n in D, size on the stack above the return address; returns n * size
;   bytes of the heap, cleared, or a null pointer when the product
;   overflows or the heap cannot hold it. Y is kept.
	xdef	_calloc
	xref	_malloc,_memset
	switch	.text
_calloc:
	pshy
	ldy	4,s
	emul
	tbne	y,cl_none
	pshd
	jsr	_malloc
	tbeq	d,cl_drop
	ldx	0,s
	pshx
	movw	#0,2,-s
	jsr	_memset
	leas	4,s
cl_drop:
	leas	2,s
	puly
	rts
cl_none:
	clra
	clrb
	puly
	rts
	end
