; Powers of ten in the unpacked form of fcore.s, for the decimal
; conversions (printf's floating conversions, strtod).
; __pow10    (0,x) = 10^D for D below 512: the product of the table's
;            powers (each rounded to 64 bits; every product keeps a sticky
;            bit), so within a few units of the last of its 64 bits.
;            X kept.
; __pow10t   (0,x) = the product of the entries of a table like __tpow10
;            at Y whose bits are set in D (strtod's negative powers);
;            X kept
; __tpow10   the table: 10^1, 10^2, 10^4 ... 10^256, 12 bytes each
	xdef	__pow10,__pow10t,__tpow10
	xref	__fpmul
	switch	.text
__pow10:
	ldy	#__tpow10
__pow10t:
	pshd
	pshx
	pshy
	ldy	#c_one
	ldab	#12
pw_one:
	movb	1,y+,1,x+
	dbne	b,pw_one
	puly
pw_loop:
	ldd	2,s
	beq	pw_done
	lsrd
	std	2,s
	bcc	pw_next
	ldx	0,s
	pshy
	jsr	__fpmul
	puly
pw_next:
	leay	12,y
	bra	pw_loop
pw_done:
	pulx
	leas	2,s
	rts
c_one:
	dc.b	0,0
	dc.w	0
	dc.b	$80,0,0,0,0,0,0,0
__tpow10:
	dc.b	0,0
	dc.w	3
	dc.b	$a0,$00,$00,$00,$00,$00,$00,$00	; 1e1
	dc.b	0,0
	dc.w	6
	dc.b	$c8,$00,$00,$00,$00,$00,$00,$00	; 1e2
	dc.b	0,0
	dc.w	13
	dc.b	$9c,$40,$00,$00,$00,$00,$00,$00	; 1e4
	dc.b	0,0
	dc.w	26
	dc.b	$be,$bc,$20,$00,$00,$00,$00,$00	; 1e8
	dc.b	0,0
	dc.w	53
	dc.b	$8e,$1b,$c9,$bf,$04,$00,$00,$00	; 1e16
	dc.b	0,0
	dc.w	106
	dc.b	$9d,$c5,$ad,$a8,$2b,$70,$b5,$9e	; 1e32
	dc.b	0,0
	dc.w	212
	dc.b	$c2,$78,$1f,$49,$ff,$cf,$a6,$d5	; 1e64
	dc.b	0,0
	dc.w	425
	dc.b	$93,$ba,$47,$c9,$80,$e9,$8c,$e0	; 1e128
	dc.b	0,0
	dc.w	850
	dc.b	$aa,$7e,$eb,$fb,$9d,$f9,$de,$8e	; 1e256
	end
