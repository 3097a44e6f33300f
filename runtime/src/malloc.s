; void *malloc(size_t size)
;   size in D; returns the address of size bytes of the heap, or a null
;   pointer when the heap cannot hold them (nothing changes then). Y is
;   kept.
; The heap's blocks: a word with the block's size in bytes (the word
; included; even, at least 4), then the caller's bytes. A free block holds
; the address of the next free block in its second word; __hfree chains
; them in address order. The first free block large enough serves a
; request from its start (what is left stays free after it, where a
; realloc may grow); with none, sbreak moves the break. No free block
; ends at the break: free gives such a block back to sbreak.
	xdef	_malloc,__hfree,__hneed
	xref	_sbreak
	switch	.bss
__hfree:
	ds.b	2
	switch	.text
; __hneed: D = a request's size -> D = its block's size, carry set when
; the heap can never hold it; X and Y kept
__hneed:
	cpd	#$7ffc
	bhi	hn_big
	addd	#3
	andb	#$fe
	cpd	#4
	bhs	hn_ok
	ldd	#4
hn_ok:
	clc
	rts
hn_big:
	sec
	rts
_malloc:
	bsr	__hneed
	bcs	ma_none
	pshy
	pshd
	ldy	#__hfree
ma_walk:
	ldx	0,y
	beq	ma_grow
	ldd	0,x
	cpd	0,s
	bhs	ma_fit
	leay	2,x
	bra	ma_walk
ma_fit:
	subd	0,s
	cpd	#4
	blo	ma_whole
	pshd
	tfr	x,d
	addd	2,s
	std	0,y
	tfr	d,y
	movw	2,x,2,y
	movw	0,s,0,y
	movw	2,s,0,x
	leas	2,s
	bra	ma_give
ma_whole:
	movw	2,x,0,y
ma_give:
	leax	2,x
	tfr	x,d
ma_out:
	leas	2,s
	puly
	rts
ma_grow:
	ldd	0,s
	jsr	_sbreak
	tbeq	d,ma_out
	tfr	d,x
	movw	0,s,0,x
	bra	ma_give
ma_none:
	clra
	clrb
	rts
	end
