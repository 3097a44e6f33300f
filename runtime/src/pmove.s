; Block copies between two far pointers of the same window (HCS12X).
; c_dsmov  X = destination offset and A its page (RPAGE window), Y = count;
;          the source far pointer is on the stack above the return address
;          (offset word, then page byte and a zero byte). The routine copies
;          through RPAGE, restores RPAGE and removes the source pointer.
; c_esmov  the same through the EPAGE window; the destination is EEPROM,
;          programmed through its command sequence.
; X, Y and D are kept.
	xdef	c_dsmov,c_esmov
	xref	__eebyte
	switch	.text
RPAGE:	equ	$16
EPAGE:	equ	$17
c_dsmov:
	pshd
	pshy
	pshx
	ldab	RPAGE
	pshb
	psha
	tbeq	y,ds_done
ds_loop:
	movb	12,s,RPAGE
	pshx
	ldx	12,s
	ldab	1,x+
	stx	12,s
	pulx
	movb	0,s,RPAGE
	stab	1,x+
	dbne	y,ds_loop
ds_done:
	movb	1,s,RPAGE
mv_out:
	leas	2,s
	pulx
	puly
	puld
	movw	0,s,4,s
	leas	4,s
	rts
c_esmov:
	pshd
	pshy
	pshx
	ldab	EPAGE
	pshb
	psha
	tbeq	y,es_done
es_loop:
	movb	12,s,EPAGE
	pshx
	ldx	12,s
	ldab	1,x+
	stx	12,s
	pulx
	movb	0,s,EPAGE
	jsr	__eebyte
	inx
	dbne	y,es_loop
es_done:
	movb	1,s,EPAGE
	bra	mv_out
	end
