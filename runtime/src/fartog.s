; Far pointers to global addresses (HCS12X memory map: RAM page p at
; p * $1000, EEPROM page p at $100000 + p * $400, flash page p at
; $400000 + p * $4000; the register block at 0).
; A far pointer in X:D has its offset in X and its page in A (B zero); a
; global far pointer in X:D has the low 16 bits in X and bits 16-22 in A
; (B zero).
; c_fptog  X:D far pointer into the PPAGE window  -> X:D global
; c_fetog  X:D far pointer into the EPAGE window  -> X:D global
; c_fdtog  X:D far pointer into the RPAGE window  -> X:D global
; c_stofg  D near address (through the current page registers)
;          -> D = the low 16 bits of its global address, X = bits 16-22
;          in the high byte (low byte zero)
; Y is kept.
	xdef	c_fptog,c_fetog,c_fdtog,c_stofg
	switch	.text
RPAGE:	equ	$16
EPAGE:	equ	$17
PPAGE:	equ	$30
c_fptog:
	pshx
	psha
	anda	#3
	lsra
	rora
	rora
	ldab	1,s
	andb	#$3f
	aba
	ldab	2,s
	tfr	d,x
	ldaa	0,s
	lsra
	lsra
	adda	#$40
	clrb
	leas	3,s
	rts
c_fetog:
	pshx
	psha
	anda	#$3f
	lsla
	lsla
	ldab	1,s
	andb	#3
	aba
	ldab	2,s
	tfr	d,x
	ldaa	0,s
	lsra
	lsra
	lsra
	lsra
	lsra
	lsra
	adda	#$10
	clrb
	leas	3,s
	rts
c_fdtog:
	pshx
	psha
	anda	#$0f
	lsla
	lsla
	lsla
	lsla
	ldab	1,s
	andb	#$0f
	aba
	ldab	2,s
	tfr	d,x
	ldaa	0,s
	lsra
	lsra
	lsra
	lsra
	clrb
	leas	3,s
	rts
c_stofg:
	tfr	d,x
	cpd	#$0800
	blo	sg_reg
	cpd	#$0c00
	blo	sg_ewin
	cpd	#$1000
	blo	sg_eff
	cpd	#$2000
	blo	sg_rwin
	cpd	#$4000
	blo	sg_rfix
	cpd	#$8000
	blo	sg_ffd
	cpd	#$c000
	blo	sg_fwin
	ldaa	#$ff
	bra	sg_flash
sg_ffd:
	ldaa	#$fd
	bra	sg_flash
sg_fwin:
	ldaa	PPAGE
sg_flash:
	bsr	c_fptog
	bra	sg_out
sg_ewin:
	ldaa	EPAGE
	bra	sg_ee
sg_eff:
	ldaa	#$ff
sg_ee:
	bsr	c_fetog
	bra	sg_out
sg_rwin:
	ldaa	RPAGE
	bra	sg_ram
sg_rfix:
	lsra
	lsra
	lsra
	lsra
	adda	#$fc
sg_ram:
	bsr	c_fdtog
sg_out:
	exg	d,x
	rts
sg_reg:
	ldx	#0
	rts
	end
