	; Switch dispatch. Tables, as the compiler lays them out (addresses and
; counts are words; values are words for c_jtab, longs for c_jltab):
;   runs:    count n (never 0), first value v, then n case addresses for
;            the values v .. v+n-1;
;   list:    0, count m, then m pairs (case address, value);
;   default: the address taken when no run and no pair matches.
;
; c_jtab   in: D = switch value, Y = table.  Jumps (entered by jmp).
; c_jltab  in: X:D = switch value (X high word), Y = table.  Jumps.
; c_jptab  in: D = index (A = 0), the return address of the call = a table
;          of n words, each the distance from that word to its case.
;          Jumps (entered by jsr; the return address is dropped).
; Registers at the case label are not defined.
;
; Assembled with PIC defined, every case address in the tables of c_jtab
; and c_jltab is relative: the distance from its own word to the case, as
; position-independent code writes them ("dc.w label-*").
	xdef	c_jtab,c_jltab,c_jptab
	switch	.text
; Jumps to the case whose table entry is at Y (D and X are lost).
jentry:	macro
	ifdef	PIC
	ldd	0,y
	jmp	d,y
	else
	ldx	0,y
	jmp	0,x
	endif
	endm
c_jtab:
	ldx	2,y+
	beq	jt_list
	pshd
	subd	2,y+
	pshx
	cpd	2,s+
	bhs	jt_next
	leas	2,s
	lsld
	leay	d,y
	jentry
jt_next:
	tfr	x,d
	lsld
	leay	d,y
	puld
	bra	c_jtab
jt_list:
	ldx	2,y+
	beq	jt_default
jt_pair:
	cpd	2,y
	beq	jt_found
	leay	4,y
	dbne	x,jt_pair
jt_default:
jt_found:
	jentry

c_jltab:
	pshd
	pshx
jl_run:
	ldx	2,y+
	beq	jl_list
	ldd	2,s
	subd	2,y
	pshd
	ldd	2,s
	sbcb	1,y
	sbca	0,y
	tbne	d,jl_skip
	ldd	0,s
	pshx
	cpd	2,s+
	bhs	jl_skip
	leay	4,y
	lsld
	leay	d,y
	leas	6,s
	jentry
jl_skip:
	leas	2,s
	leay	4,y
	tfr	x,d
	lsld
	leay	d,y
	bra	jl_run
jl_list:
	ldx	2,y+
	beq	jl_default
jl_pair:
	ldd	2,y
	cpd	0,s
	bne	jl_no
	ldd	4,y
	cpd	2,s
	beq	jl_default
jl_no:
	leay	6,y
	dbne	x,jl_pair
jl_default:
	leas	4,s
	jentry

c_jptab:
	lsld
	addd	2,s+
	tfr	d,x
	ldd	0,x
	jmp	d,x
	end
