; Stores into the EEPROM through its command sequence. Each byte that
; changes rewrites its 4-byte sector: sector modify (erase, then program
; the first word), then program the second word.
;
; c_eewrc   B -> (0,y)                         every register kept
; c_eewrw   D -> (0,y)                         every register kept
; c_eewrl   X:D -> (0,y) (long or float)       every register kept
; c_eewrd   8 bytes from (0,y) -> (0,x)        every register kept
; c_eewstx  D bytes from (0,y) -> (0,x)        X and Y kept
; c_eewsty  D bytes from (0,x) -> (0,y)        X and Y kept
; c_eewbfb  B (not shifted) into the char bit-field at (0,y); the mask
;           follows the call as an inline byte     every register kept
; c_eewbfd  D (not shifted) into the int bit-field at (0,y); the mask
;           follows as an inline word              every register kept
; c_eewbfx  X:D (not shifted) into the long bit-field at (0,y); the mask
;           follows as two inline words (high, low) every register kept
; The field's offset is the position of the mask's lowest set bit.
; __eebyte  B -> (0,x), every register kept (for other run-time routines)
	xdef	c_eewrc,c_eewrw,c_eewrl,c_eewrd,c_eewstx,c_eewsty
	xdef	c_eewbfb,c_eewbfd,c_eewbfx,__eebyte
	xref	__bfmerge
	switch	.text
ECLKDIV:	equ	$0110
ESTAT:	equ	$0115
ECMD:	equ	$0116

; B -> (0,x); X, Y and D kept
ee_byte:
__eebyte:
	cmpb	0,x
	beq	eb_same
	pshy
	pshx
	pshd
	tfr	x,d
	andb	#$fc
	tfr	d,y
	leas	-4,s
	movw	0,y,0,s
	movw	2,y,2,s
	ldab	7,s
	andb	#3
	ldaa	5,s
	staa	b,s
	movb	#$0a,ECLKDIV
	movb	#$30,ESTAT
	ldd	0,s
	std	0,y
	movb	#$60,ECMD
	movb	#$80,ESTAT
eb_wait1:
	brclr	ESTAT,#$40,eb_wait1
	ldd	2,s
	std	2,y
	movb	#$20,ECMD
	movb	#$80,ESTAT
eb_wait2:
	brclr	ESTAT,#$40,eb_wait2
	leas	4,s
	puld
	pulx
	puly
eb_same:
	rts

; D bytes from (0,y) to (0,x); X and Y kept, D not
ee_move:
	pshx
	pshy
	pshd
em_loop:
	ldd	0,s
	beq	em_out
	subd	#1
	std	0,s
	ldab	1,y+
	bsr	ee_byte
	inx
	bra	em_loop
em_out:
	puld
	puly
	pulx
	rts

c_eewrc:
	pshx
	tfr	y,x
	bsr	ee_byte
	pulx
	rts
c_eewrw:
	pshx
	pshy
	pshd
	tfr	y,x
	tfr	s,y
	ldd	#2
	bsr	ee_move
	puld
	puly
	pulx
	rts
c_eewrl:
	pshy
	pshd
	pshx
	ldx	4,s
	tfr	s,y
	ldd	#4
	bsr	ee_move
	pulx
	puld
	puly
	rts
c_eewrd:
	pshd
	ldd	#8
	bsr	ee_move
	puld
	rts
c_eewstx:
	bra	ee_move
c_eewsty:
	exg	x,y
	bsr	ee_move
	exg	x,y
	rts

c_eewbfb:
	pshd
	pshx
	ldx	4,s
	ldaa	1,x+
	stx	4,s
	psha
	tsta
	beq	bb_out
bb_shift:
	bita	#1
	bne	bb_go
	lsra
	lslb
	bra	bb_shift
bb_go:
	ldaa	0,s
	andb	0,s
	coma
	anda	0,y
	aba
	tab
	tfr	y,x
	jsr	ee_byte
bb_out:
	leas	1,s
	pulx
	puld
	rts

c_eewbfd:
	pshd
	pshx
	ldx	4,s
	ldd	2,x+
	stx	4,s
	pshd
	ldx	4,s
	tbeq	d,bd_out
bd_shift:
	bitb	#1
	bne	bd_go
	lsrd
	exg	d,x
	lsld
	exg	d,x
	bra	bd_shift
bd_go:
	tfr	x,d
	anda	0,s
	andb	1,s
	pshd
	ldd	2,s
	coma
	comb
	anda	0,y
	andb	1,y
	oraa	0,s
	orab	1,s
	std	0,s
	tfr	y,x
	tfr	s,y
	ldd	#2
	jsr	ee_move
	tfr	x,y
	leas	2,s
bd_out:
	leas	2,s
	pulx
	puld
	rts

c_eewbfx:
	pshd
	pshx
	leas	-16,s
	movw	0,y,12,s
	movw	2,y,14,s
	jsr	__bfmerge
	tfr	y,x
	leay	12,s
	ldd	#4
	jsr	ee_move
	tfr	x,y
	leas	16,s
	pulx
	puld
	rts
	end
