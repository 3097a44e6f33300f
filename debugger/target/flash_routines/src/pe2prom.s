; EEPROM routines of the HCS12 chips: the command controller with its
; registers at REGBASE + $110 (the debugger has written ECLKDIV and EPROT).
; Position independent, loaded at RAMFORPROG; the routines set their own
; stack. Parameters at +$200 (the ready marker $00 'U' is there until the
; first run):
;   +$200 REGBASE   +$202 CPU address (erase: the EEPROM start)
;   +$204 word count   +$206 data
; program: each word that differs is programmed when that only clears
;   bits, else its 4-byte sector is rewritten (sector modify, then the
;   sector's other word programmed back).
; erase: mass erase, then erase verify.
; The result is in A: 0 for success, else the error flags of ESTAT
; (PVIOL $20, ACCERR $10), or 1 when a word reads back other than written
; (or the EEPROM is not blank).
ESTAT:	equ	$05		; offsets from REGBASE + $110
ECMD:	equ	$06
CBEIF:	equ	$80
CCIF:	equ	$40
ERRORS:	equ	$30
BLANK:	equ	$04

.prog:	section	.text
program:
	leas	stack,pcr
	jsr	registers,pcr
	leax	data,pcr
	stx	source,pcr
	ldx	address,pcr
	stx	target,pcr
	ldd	count,pcr
	std	left,pcr
	beq	p_done
p_word:
	ldx	source,pcr
	ldd	2,x+
	stx	source,pcr
	std	value,pcr
	ldx	target,pcr
	cpd	0,x
	beq	p_next
	ldd	0,x		; bits to set: new and not old
	coma
	comb
	anda	value,pcr
	andb	value+1,pcr
	cpd	#0
	beq	p_clear_only
	; rewrite the sector: keep its other word
	tfr	x,d
	eorb	#2
	std	other,pcr
	ldd	[other,pcr]
	std	kept,pcr
	ldaa	#$60		; sector modify
	jsr	command,pcr
	bne	p_error
	ldd	kept,pcr
	cpd	#$ffff
	beq	p_next
	std	value,pcr
	ldx	other,pcr
p_clear_only:
	ldaa	#$20		; program word
	jsr	command,pcr
	bne	p_error
p_next:
	ldx	source,pcr
	ldd	-2,x
	ldx	target,pcr
	cpd	2,x+
	bne	p_differs
	stx	target,pcr
	ldd	left,pcr
	subd	#1
	std	left,pcr
	bne	p_word
p_done:
	clra
	bgnd
p_differs:
	ldaa	#1
p_error:
	bgnd

.erase:	section	.text
erase:
	leas	stack,pcr
	jsr	registers,pcr
	ldx	address,pcr
	ldaa	#$41		; mass erase
	jsr	command,pcr
	bne	e_end
	ldaa	#$05		; erase verify
	jsr	command,pcr
	bne	e_end
	ldaa	#1
	brclr	ESTAT,y,#BLANK,e_end
	clra
e_end:
	bgnd

.help:	section	.text
; Y := REGBASE + $110; old errors cleared
registers:
	ldy	regbase,pcr
	leay	$110,y
	movb	#ERRORS,ESTAT,y
	rts

; Runs the command in A with the word `value` at the address in X; A and
; Z: the error flags.
command:
	staa	code,pcr
c_ready:
	brclr	ESTAT,y,#CBEIF,c_ready
	ldd	value,pcr
	std	0,x
	ldaa	code,pcr
	staa	ECMD,y
	movb	#CBEIF,ESTAT,y
	ldaa	ESTAT,y
	bita	#ERRORS
	bne	c_end
c_wait:
	brclr	ESTAT,y,#CCIF,c_wait
c_end:
	ldaa	ESTAT,y
	anda	#ERRORS
	rts

.vars:	section	.bss
	ds.b	16
stack:
source:	ds.w	1
target:	ds.w	1
left:	ds.w	1
value:	ds.w	1
other:	ds.w	1
kept:	ds.w	1
code:	ds.b	1

.params: section	.data
regbase:	dc.b	$00,'U'
address:	ds.w	1
count:	ds.w	1
data:
