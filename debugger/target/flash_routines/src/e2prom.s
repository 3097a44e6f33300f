; EEPROM routines of the HC12 chips whose EEPROM is programmed through
; EEPROG (REGBASE + $f3) with latch and pulse; the debugger has cleared
; EEPROT and, where the chip has one, set the timing divider. Position
; independent, loaded at RAMFORPROG; the routines set their own stack.
; Parameters at +$180 (the ready marker $00 '3' is there until the first
; run):
;   +$180 REGBASE   +$182 address (erase: the EEPROM start)
;   +$184 byte count   +$186 data
; program: each byte that differs is erased first when it needs a bit set,
;   then programmed.
; erase: bulk erase of the whole EEPROM.
; No result: the debugger reads the EEPROM back.
BYTE:	equ	$10
ERASE:	equ	$04
EELAT:	equ	$02
EEPGM:	equ	$01

.prog:	section	.text
program:
	leas	stack,pcr
	ldy	regbase,pcr
	leay	$f3,y		; Y: EEPROG
	leax	data,pcr
	stx	source,pcr
	ldx	address,pcr
	ldd	count,pcr
	std	left,pcr
	beq	p_end
p_byte:
	ldaa	[source,pcr]
	cmpa	0,x
	beq	p_next
	ldab	0,x		; bits to set: new and not old
	comb
	andb	[source,pcr]
	beq	p_program
	movb	#BYTE|ERASE|EELAT,0,y
	staa	0,x
	ldab	#BYTE|ERASE|EELAT|EEPGM
	jsr	pulse,pcr
p_program:
	movb	#EELAT,0,y
	staa	0,x
	ldab	#EELAT|EEPGM
	jsr	pulse,pcr
p_next:
	inx
	ldd	source,pcr
	addd	#1
	std	source,pcr
	ldd	left,pcr
	subd	#1
	std	left,pcr
	bne	p_byte
p_end:
	bgnd

.erase:	section	.text
erase:
	leas	stack,pcr
	ldy	regbase,pcr
	leay	$f3,y
	movb	#ERASE|EELAT,0,y	; bulk erase (BULKP clear)
	ldx	address,pcr
	staa	0,x
	ldab	#ERASE|EELAT|EEPGM
	jsr	pulse,pcr
	bgnd

.help:	section	.text
; EEPROG := B (with EEPGM) for 10 ms at 8 MHz, then EEPGM and EEPROG
; cleared; A kept.
pulse:
	stab	0,y
	pshd
	ldd	#26666
	dbne	d,*
	puld
	andb	#~EEPGM
	stab	0,y
	clr	0,y
	rts

.vars:	section	.bss
	ds.b	16
stack:
source:	ds.w	1
left:	ds.w	1

.params: section	.data
regbase:	dc.b	$00,'3'
address:	ds.w	1
count:	ds.w	1
data:
