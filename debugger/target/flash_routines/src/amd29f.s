; Routines of an external 16-bit flash device with command cycles, seen
; through the program window (the debugger has set the page). Position
; independent, loaded at RAMFORPROG; the routines set their own stack. The command cycles
; go to word addresses $555 and $2aa of the 16 KB area the data goes to
; (the device decodes its low address bits for them).
; program (+0): the word count words at +$106 to the CPU address at +$102
;   (count at +$104); the byte at +$0f8 is 0 when every word reads back as
;   written, else 1.
; erase (+$80): the whole device; no parameters, no result.
; The end of each operation is seen by the toggle bit (DQ6): two reads
; that agree end it; DQ5 while it toggles ends it with a failure (the
; device is put back to reading).
TOGGLE:	equ	$40
FAILED:	equ	$20

.prog:	section	.text
program:
	leas	stack,pcr
	leay	data,pcr	; Y: the data
	ldx	address,pcr
	stx	target,pcr
	ldd	count,pcr	; counted down
	beq	p_good
p_word:
	ldx	target,pcr
	tfr	x,d
	anda	#$c0
	clrb
	tfr	d,x		; X: the start of the 16 KB area
	ldd	#$00aa
	std	$aaa,x
	ldd	#$0055
	std	$554,x
	ldd	#$00a0
	std	$aaa,x
	ldx	target,pcr
	ldd	0,y
	std	0,x
	jsr	poll,pcr
	bne	p_bad
	ldd	0,x
	cpd	0,y
	bne	p_bad
	inx
	inx
	stx	target,pcr
	iny
	iny
	ldd	count,pcr
	subd	#1
	std	count,pcr
	bne	p_word
p_good:
	clr	result,pcr
	bgnd
p_bad:
	ldd	#$00f0		; back to reading
	std	0,x
	ldaa	#1
	staa	result,pcr
	bgnd

.erase:	section	.text
erase:
	leas	stack,pcr
	ldx	#$8000
	ldd	#$00aa
	std	$aaa,x
	ldd	#$0055
	std	$554,x
	ldd	#$0080
	std	$aaa,x
	ldd	#$00aa
	std	$aaa,x
	ldd	#$0055
	std	$554,x
	ldd	#$0010		; the whole device
	std	$aaa,x
	jsr	poll,pcr
	beq	e_end
	ldd	#$00f0
	std	0,x
e_end:
	bgnd

; Waits for the end of the operation at the word X: Z set when it ended,
; clear when it failed.
poll:
	ldaa	1,x
	eora	1,x
	bita	#TOGGLE
	beq	q_end
	ldaa	1,x
	bita	#FAILED
	beq	poll
	ldaa	1,x
	eora	1,x
	bita	#TOGGLE
q_end:
	rts

.vars:	section	.bss
target:	ds.w	1

.stack:	section	.bss
	ds.b	16
stack:

.result: section	.bss
result:	ds.b	1

.params: section	.data
	dc.b	$00,'U'
address:	ds.w	1
count:	ds.w	1
data:
