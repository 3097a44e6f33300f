; Flash routines of the row-programmed HC12 flash with banked registers:
; four 32 KB arrays, each with its registers at REGBASE + $f4 to $f7,
; selected by PPAGE (REGBASE + $ff). Position independent, loaded at
; RAMFORPROG; both entries begin with lds, whose operand the debugger
; sets. Parameters at +$180 (the ready marker $00 'U' is there until the
; first run):
;   +$180 REGBASE   +$182 address   +$184 word count   +$186 data
; program: the words (at most one row of 64 bytes) to the CPU address; the
;   bytes at +$184 and +$185 are equal afterwards when every word reads
;   back as written ($00 $00), else they differ ($00 $ff).
; erase: the array PPAGE selects (but a protected boot block).
; The delays are the five words at +$170 (loop counts; the debugger may
; scale them to the bus clock): set-up of the high voltage, programming
; set-up, one word, hold and recovery, and a twentieth of the erase time.
FEELCK:	equ	-3		; offsets from FEECTL
FEEMCR:	equ	-2
PPAGE:	equ	8
HVEN:	equ	$08
ERAS:	equ	$02
PGM:	equ	$01

.prog:	section	.text
program:
	lds	#0
	jsr	registers,pcr
	ldx	address,pcr
	jsr	select_array,pcr
	ldd	count,pcr
	beq	p_good
	std	left,pcr
	bset	0,y,#PGM
	staa	0,x		; selects the row
	ldd	t_setup,pcr
	dbne	d,*
	bset	0,y,#HVEN
	ldd	t_program,pcr
	dbne	d,*
	leax	data,pcr
	stx	source,pcr
	ldx	address,pcr
p_word:
	ldd	[source,pcr]
	std	2,x+
	ldd	t_word,pcr
	dbne	d,*
	ldd	source,pcr
	addd	#2
	std	source,pcr
	ldd	left,pcr
	subd	#1
	std	left,pcr
	bne	p_word
	bclr	0,y,#PGM
	ldd	t_hold,pcr
	dbne	d,*
	bclr	0,y,#HVEN
	ldd	t_hold,pcr
	dbne	d,*
	; read back
	ldx	address,pcr
	leay	data,pcr
	ldd	count,pcr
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
	clra
	clrb
	bra	p_end
p_bad:
	ldd	#$00ff
p_end:
	std	count,pcr
	jsr	registers,pcr
	ldaa	page,pcr
	staa	PPAGE,y
	bgnd

.erase:	section	.text
erase:
	lds	#0
	jsr	registers,pcr
	bset	0,y,#ERAS
	staa	$8000
	ldd	t_setup,pcr
	dbne	d,*
	bset	0,y,#HVEN
	ldab	#20
e_long:
	ldx	t_erase,pcr
	dbne	x,*
	dbne	b,e_long
	bclr	0,y,#ERAS
	ldd	t_hold,pcr
	dbne	d,*
	bclr	0,y,#HVEN
	ldd	t_hold,pcr
	dbne	d,*
	bgnd

.help:	section	.text
; Saves PPAGE; for an address X of the fixed pages at $4000 and $c000
; (pages 6 and 7) selects their array's registers with PPAGE 7 and gives
; them the lock and boot protection the debugger wrote through the page
; it selected.
select_array:
	ldaa	PPAGE,y
	staa	page,pcr
	ldab	#7
	cpx	#$c000
	bhs	s_fixed
	cpx	#$8000
	bhs	s_end
	ldab	#6
s_fixed:
	ldaa	FEEMCR,y
	stab	PPAGE,y
	clr	FEELCK,y
	staa	FEEMCR,y
s_end:
	rts

; Y := REGBASE + $f7 (FEECTL)
registers:
	ldy	regbase,pcr
	leay	$f7,y
	rts

.timing: section	.data
t_setup:	dc.w	40
t_program:	dc.w	80
t_word:	dc.w	240
t_hold:	dc.w	800
t_erase:	dc.w	2000

.vars:	section	.bss
source:	ds.w	1
left:	ds.w	1
page:	ds.b	1

.params: section	.data
regbase:	dc.b	$00,'U'
address:	ds.w	1
count:	ds.w	1
data:
