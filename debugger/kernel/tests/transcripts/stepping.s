; C Compiler for 68HCS12 [VARNEL Software]
; Parser V4.11.1 - 24 Feb 2015
; Generator V4.8.11 - 24 Mar 2015
; Optimizer V4.7.10 - 24 Mar 2015
	.info	"vpm12 V4.11.1:"
	.info	" -x"
	.info
	.info	"vgm12 V4.8.11:"
	.info	" -t2"
	.info
	.info	"vom12 V4.7.10:"
	.info
	switch	.debug
	.dopt	"stepping.c:0",L2
	.dfile	"stepping.c"
L3:
	dc.l	L7
	dc.l	L5
L7:
	dc.b	"stepping.c",0
	dc.b	140
L11:
	dc.b	"square",0
	dc.b	6
L31:
	dc.l	2048
	.dtable	"stepping.c~square"
L5:
	dc.l	L51
	dc.l	L3
	dc.l	L11
	dc.l	9
	dc.l	13
	dc.l	402653184
	dc.l	L31
	dc.l	L12
	dc.l	L71
L32:
	dc.b	"v",0
	dc.b	7
L12:
	dc.l	L32
	dc.l	0
	dc.l	402653184
	dc.l	0
	dc.l	0
L71:
	dc.l	0
	.dstring	"~total"
	.dstring	"~count"
	.dstring	"~seen"
	dc.l	3
	switch	.text
_square:
	.dstart	"stepping.c~square:9-10"
	pshd	
OFST:	set	0
	.dentry	"stepping.c~square:-0.2"
	.dcall	"4,0,_square"
	.dline	"stepping.c:11.4.41"
	ldd	_count
	tfr	d,y
	iny	
	sty	_count
	lsld	
	tfr	d,y
	ldd	#11
	std	_seen,y
	ldd	_total
	addd	OFST+0,s
	std	_total
	.dline	"stepping.c:12.4.43"
	ldd	_count
	tfr	d,y
	iny	
	sty	_count
	lsld	
	tfr	d,y
	ldd	#12
	std	_seen,y
	ldd	OFST+0,s
	tfr	d,y
	emul	
	.dquit	"stepping.c~square:0"
	puly	
	rts	
	.dendfn	"stepping.c:12-12"
	switch	.debug
L52:
	dc.b	"main",0
	dc.b	6
L72:
	dc.l	2048
	.dtable	"stepping.c~main"
L51:
	dc.l	L13
	dc.l	L3
	dc.l	L52
	dc.l	15
	dc.l	24
	dc.l	402653184
	dc.l	L72
	dc.l	L53
	dc.l	L33
L73:
	dc.b	"i",0
	dc.b	3
L53:
	dc.l	L73
	dc.l	2
	dc.l	402653184
	dc.l	0
	dc.l	0
L33:
	.dstring	"~square"
	dc.l	1
	.dstring	"~changed"
	.dstring	"~total"
	.dstring	"~count"
	.dstring	"~seen"
	dc.l	4
	switch	.text
_main:
	.dstart	"stepping.c~main:15-16"
	pshd	
OFST:	set	2
	.dentry	"stepping.c~main:-2.2"
	.dcall	"4,0,_main"
	.dline	"stepping.c:17.8.41"
	ldd	_count
	tfr	d,y
	iny	
	sty	_count
	lsld	
	tfr	d,y
	ldd	#17
	std	_seen,y
	clrb	
	std	OFST-2,s
	bra	L54
L14:
	.dline	"stepping.c:19.8.53"
	ldd	_count
	tfr	d,y
	iny	
	sty	_count
	lsld	
	tfr	d,y
	ldd	#19
	std	_seen,y
	ldd	OFST-2,s
	jsr	_square
	.dcall	"_main:_square"
	addd	_total
	std	_total
	.dline	"stepping.c:20.8.38"
	ldd	_count
	tfr	d,y
	iny	
	sty	_count
	lsld	
	tfr	d,y
	ldd	#20
	std	_seen,y
	ldy	OFST-2,s
	iny	
	sty	OFST-2,s
L54:
	.dline	"stepping.c:18.5.4"
	ldd	_count
	tfr	d,y
	iny	
	sty	_count
	lsld	
	tfr	d,y
	ldd	#18
	std	_seen,y
	ldd	OFST-2,s
	cpd	#3
	blt	L14
	.dline	"stepping.c:22.4.46"
	ldd	_count
	tfr	d,y
	iny	
	sty	_count
	lsld	
	tfr	d,y
	ldd	#22
	std	_seen,y
	movw	_total,_changed
	.dline	"stepping.c:23.4.43"
	ldd	_count
	tfr	d,y
	iny	
	sty	_count
	lsld	
	tfr	d,y
	ldd	#23
	std	_seen,y
	ldd	_total
	.dquit	"stepping.c~main:0"
	puly	
	rts	
	.dendfn	"stepping.c:23-23"
	xdef	_main
	xdef	_square
	switch	.debug
L13:
	dc.l	0
	dc.l	L3
	dc.l	0
	dc.l	1
	dc.l	24
	dc.l	0
	dc.l	0
	dc.l	L15
L35:
	dc.b	"seen",0
	dc.b	6
L55:
	dc.l	0
	dc.l	64
L75:
	dc.b	"count",0
	dc.b	6
L16:
	dc.b	"total",0
	dc.b	6
L36:
	dc.b	"changed",0
	dc.b	6
L15:
	dc.l	L35
	dc.w	page(_seen)
	dc.w	_seen
	dc.l	402653376
	dc.l	L55
	dc.l	L75
	dc.w	page(_count)
	dc.w	_count
	dc.l	402653184
	dc.l	0
	dc.l	L16
	dc.w	page(_total)
	dc.w	_total
	dc.l	402653184
	dc.l	0
	dc.l	L36
	dc.w	page(_changed)
	dc.w	_changed
	dc.l	402653184
	dc.l	0
	dc.l	0
	switch	.bss
_changed:
	ds.b	2
_total:
	ds.b	2
_count:
	ds.b	2
_seen:
	ds.b	128
	xdef	_changed
	xdef	_total
	xdef	_count
	xdef	_seen
	switch	.debug
L2:
	dc.l	256
	dc.l	128
	dc.l	64
	dc.l	2
	dc.l	512
	dc.l	8192
	dc.l	32
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	end
