; Flash routines of the pulse-programmed HC12 flash: four 32 KB arrays, each
; with its registers at the same offsets, selected by PPAGE (REGBASE + $ff).
; Position independent, loaded at RAMFORPROG. Both entries begin with lds,
; whose operand the debugger sets. Parameters at +$180 (the ready marker
; $00 '3' is there until the first run):
;   +$180 REGBASE   +$182 address   +$184 count   +$186 offset of FEECTL
;   +$188 data (program) or the result byte (erase: 0 when erased)
; program: count bytes to the CPU address; the count is counted down as
;   bytes are programmed and reads 0 when all were.
; erase: pulses the array PPAGE selects until the count words from the
;   address (through the window, page by page) read erased; at most 20
;   pulses.
; Writing pulses: LAT, the byte, ENPE for the pulse, read back; at most 50
; pulses a byte. Without the programming voltage (SVFP clear) nothing is
; programmed.
FEELCK:	equ	-3		; offsets from FEECTL
FEEMCR:	equ	-2
PPAGE:	equ	8		; REGBASE + $ff
SVFP:	equ	$08
ERAS:	equ	$04
LAT:	equ	$02
ENPE:	equ	$01

.prog:	section	.text
program:
	lds	#0
	jsr	registers,pcr
	ldaa	PPAGE,y
	staa	page,pcr
	; The fixed pages at $4000 and $c000 are pages 6 and 7: their array's
	; registers are reached with PPAGE 7, and get the lock and boot
	; protection the debugger wrote through the page it selected.
	ldx	address,pcr
	ldab	#7
	cpx	#$c000
	bhs	p_fixed
	cpx	#$8000
	bhs	p_window
	ldab	#6
p_fixed:
	ldaa	FEEMCR,y
	stab	PPAGE,y
	clr	FEELCK,y
	staa	FEEMCR,y
p_window:
	brclr	0,y,#SVFP,p_end
	leax	data,pcr
	stx	source,pcr
	ldx	address,pcr
p_byte:
	ldd	count,pcr
	beq	p_end
	ldaa	[source,pcr]
	cmpa	0,x
	beq	p_done
	ldab	#50
	stab	tries,pcr
p_pulse:
	bset	0,y,#LAT
	staa	0,x
	bset	0,y,#ENPE
	ldd	#60		; about 25 us
	dbne	d,*
	bclr	0,y,#ENPE
	ldd	#20
	dbne	d,*
	bclr	0,y,#LAT
	ldaa	[source,pcr]
	cmpa	0,x
	beq	p_done
	dec	tries,pcr
	bne	p_pulse
	bra	p_end		; the byte does not program
p_done:
	inx
	ldd	source,pcr
	addd	#1
	std	source,pcr
	ldd	count,pcr
	subd	#1
	std	count,pcr
	bra	p_byte
p_end:
	ldaa	page,pcr
	staa	PPAGE,y
	bgnd

.erase:	section	.text
erase:
	lds	#0
	jsr	registers,pcr
	ldaa	#1
	staa	result,pcr
	brclr	0,y,#SVFP,e_end
	ldab	#20
	stab	tries,pcr
e_pulse:
	bset	0,y,#LAT|ERAS
	ldx	address,pcr
	staa	0,x
	bset	0,y,#ENPE
	ldab	#4		; about 100 ms
e_long:
	ldx	#$ffff
	dbne	x,*
	dbne	b,e_long
	bclr	0,y,#ENPE
	ldd	#2000
	dbne	d,*
	bclr	0,y,#LAT|ERAS
	jsr	verify,pcr
	beq	e_erased
	dec	tries,pcr
	bne	e_pulse
	bra	e_end
e_erased:
	clr	result,pcr
e_end:
	bgnd

.help:	section	.text
; Y := REGBASE + the offset of FEECTL
registers:
	ldy	regbase,pcr
	ldd	control,pcr
	leay	d,y
	rts

; equal (Z set) when the count words from the address read erased
verify:
	ldaa	PPAGE,y
	staa	page,pcr
	ldx	address,pcr
	ldd	count,pcr
	std	left,pcr
	beq	v_end
v_word:
	ldd	2,x+
	cpd	#$ffff
	bne	v_end
	cpx	#$c000
	bne	v_next
	ldx	#$8000
	inc	PPAGE,y
v_next:
	ldd	left,pcr
	subd	#1
	std	left,pcr
	bne	v_word
v_end:
	tfr	ccr,b		; keep Z over the page restore
	ldaa	page,pcr
	staa	PPAGE,y
	tfr	b,ccr
	rts

.vars:	section	.bss
source:	ds.w	1
left:	ds.w	1
tries:	ds.b	1
page:	ds.b	1

.params: section	.data
regbase:	dc.b	$00,'3'
address:	ds.w	1
count:	ds.w	1
control:	ds.w	1
data:
result:
