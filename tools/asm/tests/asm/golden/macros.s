; options: -c
; Macros, repeat blocks and conditional assembly, with a cross reference.
SIZE:	equ	4
FLAG:	set	0
push2:	macro	\first,\second
	ldaa	#\first
	ifnc	"\second",""
	ldab	#\second
	endif
\@done:	nop
	endm
table:	macro
	dc.b	\#,\*
	endm
start:	push2	1
	push2	2,3
	table	5,6,7
	repeat	SIZE
	dc.b	SIZE
	endr
	irp	10,20
	dc.w	\1
	endr
	if	SIZE>3
	dc.b	'Y'
	else
	dc.b	'N'
	endif
	ifdef	later
	dc.b	1
	endif
	clist	on
	ifndef	later
	dc.b	2
	else
	dc.b	3
	endif
FLAG:	set	FLAG+1
	dc.b	FLAG
later:	rts
	mlist	on
	push2	4
