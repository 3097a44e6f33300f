; Flash routines of the HCS12 chips: the command controller with its
; registers at REGBASE + $100, one or more blocks selected by FCNFG.
; Position independent: loaded at RAMFORPROG, everything is reached
; relative to the PC. Parameters at +$200 (the ready marker $00 'U' is
; there until the first run):
;   +$200 REGBASE   +$202 CPU address   +$204 word count   +$206 data
; Before a run the debugger has written FCLKDIV, the block to FCNFG, its
; protection to FPROT and the page to PPAGE. The result is in A: 0 when
; every word was programmed (or the block erased and found blank), else
; the error flags of FSTAT (PVIOL $20, ACCERR $10), or 1 when a word reads
; back other than written (or the block is not blank).
FCNFG:	equ	$03		; offsets from REGBASE + $100
FPROT:	equ	$04
FSTAT:	equ	$05
FCMD:	equ	$06
CBEIF:	equ	$80
CCIF:	equ	$40
ERRORS:	equ	$30		; PVIOL, ACCERR
BLANK:	equ	$04

; program: the word count words at +$206 to the CPU address
.prog:	section	.text
program:
	ldy	regbase,pcr
	leay	$100,y		; Y: the flash registers
	ldx	address,pcr
	; The flash outside the program window (the fixed pages at $4000
	; and $c000) lies in block 0, whatever the page register says: the
	; command goes to block 0, with the protection the debugger wrote
	; through the block it selected.
	cpx	#$8000
	blo	p_block0
	cpx	#$c000
	blo	p_window
p_block0:
	ldaa	FPROT,y
	clr	FCNFG,y
	staa	FPROT,y
p_window:
	stx	target,pcr
	leax	data,pcr
	stx	source,pcr
	ldd	count,pcr
	std	left,pcr
	beq	p_done
	movb	#ERRORS,FSTAT,y	; clear old errors
p_next:
	brclr	FSTAT,y,#CBEIF,p_next	; room in the command buffer
	ldx	source,pcr
	ldd	2,x+
	stx	source,pcr
	ldx	target,pcr
	std	2,x+		; latches address and data
	stx	target,pcr
	movb	#$20,FCMD,y	; program word
	movb	#CBEIF,FSTAT,y	; launch
	ldaa	FSTAT,y
	bita	#ERRORS
	bne	p_error
	ldd	left,pcr
	subd	#1
	std	left,pcr
	bne	p_next
p_wait:
	brclr	FSTAT,y,#CCIF,p_wait
	ldaa	FSTAT,y
	bita	#ERRORS
	bne	p_error
	; read back every word
	ldx	address,pcr
	leay	data,pcr
	ldd	count,pcr
	std	left,pcr
p_check:
	ldd	2,x+
	cpd	2,y+
	bne	p_differs
	ldd	left,pcr
	subd	#1
	std	left,pcr
	bne	p_check
p_done:
	; a good run is told in the parameter block as well: where the
	; routine stops replaces the word count, so the debugger reads one
	; word rather than the registers
	leax	p_resume,pcr
	stx	count,pcr
	clra
	bgnd
p_resume:
	; resumed after a good run, the routine starts again at its entry:
	; the debugger's next piece needs no register written
	lbra	program
p_differs:
	ldaa	#1
	bgnd
p_error:
	ldaa	FSTAT,y
	anda	#ERRORS
	bgnd

; erase: the block FCNFG selects, through the page in PPAGE
.erase:	section	.text
erase:
	ldy	regbase,pcr
	leay	$100,y
	movb	#ERRORS,FSTAT,y
e_ready:
	brclr	FSTAT,y,#CBEIF,e_ready
	ldx	#$8000
	std	0,x
	movb	#$41,FCMD,y	; mass erase
	movb	#CBEIF,FSTAT,y
	ldaa	FSTAT,y
	bita	#ERRORS
	bne	e_error
e_wait:
	brclr	FSTAT,y,#CCIF,e_wait
	std	0,x
	movb	#$05,FCMD,y	; erase verify
	movb	#CBEIF,FSTAT,y
	ldaa	FSTAT,y
	bita	#ERRORS
	bne	e_error
e_verify:
	brclr	FSTAT,y,#CCIF,e_verify
	brclr	FSTAT,y,#BLANK,e_not_blank
	clra
	bgnd
e_not_blank:
	ldaa	#1
	bgnd
e_error:
	ldaa	FSTAT,y
	anda	#ERRORS
	bgnd

; working storage between the code and the parameters
.vars:	section	.bss
target:	ds.w	1
source:	ds.w	1
left:	ds.w	1

; the ready marker, overwritten by the parameters
.params: section	.data
regbase:	dc.b	$00,'U'
address:	ds.w	1
count:	ds.w	1
data:
