; void *memmove(void *s1, const void *s2, size_t n)
;   as memcpy, the blocks may overlap: a destination above the source is
;   copied from the end down; Y is kept.
	xdef	_memmove
	xref	_memcpy
	switch	.text
_memmove:
	cpd	2,s
	bls	mv_up
	pshy
	pshd
	addd	8,s
	tfr	d,x
	ldd	6,s
	addd	8,s
	tfr	d,y
	ldd	8,s
	lsrd
	bcc	mv_1
	movb	1,-y,1,-x
mv_1:
	beq	mv_done
	lsrd
	bcc	mv_2
	movw	2,-y,2,-x
mv_2:
	beq	mv_done
	lsrd
	bcc	mv_4
	movw	2,-y,2,-x
	movw	2,-y,2,-x
mv_4:
	beq	mv_done
	lsrd
	bcc	mv_8
	movw	2,-y,2,-x
	movw	2,-y,2,-x
	movw	2,-y,2,-x
	movw	2,-y,2,-x
mv_8:
	beq	mv_done
mv_loop:
	movw	2,-y,2,-x
	movw	2,-y,2,-x
	movw	2,-y,2,-x
	movw	2,-y,2,-x
	movw	2,-y,2,-x
	movw	2,-y,2,-x
	movw	2,-y,2,-x
	movw	2,-y,2,-x
	dbne	d,mv_loop
mv_done:
	puld
	puly
	rts
mv_up:
	jmp	_memcpy
	end
