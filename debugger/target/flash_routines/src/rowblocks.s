; Flash routines of the row-programmed HC12 flash with a block select: the
; registers at REGBASE + $f4 to $fb serve the arrays chosen in FEEBSEL
; (which the debugger writes before each run, with the timing registers
; $f8 and $f9 and PPAGE at REGBASE + $30). Position independent, loaded at
; RAMFORPROG. Parameters (the ready marker $00 'U' is there until the
; first run), at +$180 (jflash.sr) or with K128 defined at +$200
; (eflash.sr):
;   +0 REGBASE   +2 address   +4 word count (byte)   +6 boot protection (byte)
;   result: jflash.sr the byte at +7, eflash.sr the word at +8: the
;   complement of the byte (word) at +6 when the run succeeded, a copy
;   when it failed
;   data at +8 (jflash.sr) or +10 (eflash.sr)
; Program entry +0, erase entry +$c0 (jflash.sr) or +$100 (eflash.sr,
; which takes its stack from the operand at +$c1). The boot protection goes
; to FEEMCR; the erase verifies the two pages of the block from PPAGE on,
; but the boot block (the top 8 KB of page 7) when it is protected.
FEELCK:	equ	-3		; offsets from FEECTL (REGBASE + $f7)
FEEMCR:	equ	-2
PPAGE:	equ	$30-$f7
HVEN:	equ	$08
ERAS:	equ	$02
PGM:	equ	$01

.prog:	section	.text
program:
	lds	#0
	jsr	prepare,pcr
	ldab	count,pcr
	beq	p_good
	clra
	std	left,pcr
	ldx	address,pcr
	bset	0,y,#PGM
	staa	0,x		; selects the row
	ldd	#40
	dbne	d,*
	bset	0,y,#HVEN
	ldd	#80
	dbne	d,*
	leax	data,pcr
	stx	source,pcr
	ldx	address,pcr
p_word:
	ldd	[source,pcr]
	std	2,x+
	ldd	#240
	dbne	d,*
	ldd	source,pcr
	addd	#2
	std	source,pcr
	ldd	left,pcr
	subd	#1
	std	left,pcr
	bne	p_word
	bclr	0,y,#PGM
	ldd	#800
	dbne	d,*
	bclr	0,y,#HVEN
	ldd	#800
	dbne	d,*
	; read back
	ldx	address,pcr
	leay	data,pcr
	clra
	ldab	count,pcr
	std	left,pcr
p_check:
	ldd	2,x+
	cpd	2,y+
	bne	p_bad
	ldd	left,pcr
	subd	#1
	std	left,pcr
	bne	p_check
p_good:
	jmp	succeeded,pcr
p_bad:
	jmp	failed,pcr

	ifdef	K128
.slot:	section	.text
slot:	lds	#0		; its operand is the erase's stack
	endif

.erase:	section	.text
erase:
	ifdef	K128
	lds	slot+1,pcr
	else
	lds	#0
	endif
	jsr	prepare,pcr
	bset	0,y,#ERAS
	staa	$8000		; in the block of PPAGE
	ldd	#40
	dbne	d,*
	bset	0,y,#HVEN
	ldab	#20
e_long:
	ldx	#2000
	dbne	x,*
	dbne	b,e_long
	bclr	0,y,#ERAS
	ldd	#800
	dbne	d,*
	bclr	0,y,#HVEN
	ldd	#800
	dbne	d,*
	; verify the block's two pages
	ldaa	PPAGE,y
	staa	page,pcr
	ldx	#$4000
	tst	protect,pcr
	beq	e_words
	ldab	PPAGE,y
	cmpb	#6
	bne	e_words
	ldx	#$3000		; the boot block stays
e_words:
	stx	left,pcr
	ldx	#$8000
e_check:
	ldd	2,x+
	cpd	#$ffff
	bne	e_bad
	cpx	#$c000
	bne	e_next
	ldx	#$8000
	inc	PPAGE,y
e_next:
	ldd	left,pcr
	subd	#1
	std	left,pcr
	bne	e_check
	ldaa	page,pcr
	staa	PPAGE,y
	bra	succeeded
e_bad:
	ldaa	page,pcr
	staa	PPAGE,y
	bra	failed

; the result: the complement of the protection when the run succeeded
succeeded:
	ifdef	K128
	ldd	protect,pcr
	coma
	comb
	std	result,pcr
	else
	ldaa	protect,pcr
	coma
	staa	result,pcr
	endif
	bgnd
failed:
	ifdef	K128
	ldd	protect,pcr
	std	result,pcr
	else
	ldaa	protect,pcr
	staa	result,pcr
	endif
	bgnd

.help:	section	.text
; Y := REGBASE + $f7 (FEECTL); the boot protection to FEEMCR
prepare:
	ldy	regbase,pcr
	leay	$f7,y
	clr	FEELCK,y
	ldaa	protect,pcr
	staa	FEEMCR,y
	rts

.vars:	section	.bss
source:	ds.w	1
left:	ds.w	1
page:	ds.b	1

.params: section	.data
regbase:	dc.b	$00,'U'
address:	ds.w	1
count:	ds.b	1
	ds.b	1
protect:	ds.b	1
	ifdef	K128
	ds.b	1
result:	ds.w	1
	else
result:	ds.b	1
	endif
data:
