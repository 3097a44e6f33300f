; Word multiplication of mixed signedness into 32 bits, as emul leaves it.
; c_emuld  Y:D = D * Y, D signed and Y unsigned
; c_emuly  Y:D = D * Y, D unsigned and Y signed
; X is kept.
	xdef	c_emuld,c_emuly
	switch	.text
c_emuld:
	pshy
	pshd
	emul
	tst	0,s
	bpl	em_out
	exg	d,y
	subd	2,s
	exg	d,y
em_out:
	leas	4,s
	rts
c_emuly:
	pshy
	pshd
	emul
	tst	2,s
	bpl	em_out
	exg	d,y
	subd	0,s
	exg	d,y
	leas	4,s
	rts
	end
