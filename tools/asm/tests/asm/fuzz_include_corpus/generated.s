0; C Compiler for 68HCS12 [VARNEL Software]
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
	.dopt	"/work/wt-robust/tests/e2e/programs/check.h:0",L2
	.dfile	"/work/wt-robust/tests/e2e/programs/check.h"
L11:
	dc.l	L51
	dc.l	L31
L51:
	dc.b	"/work/wt-robust/te"
	dc.b	"sts/e2e/programs/c"
	dc.b	"heck.h",0
	dc.b	140
L71:
	dc.b	"check_line",0
	dc.b	1
L12:
	dc.l	2048
	.dtable	"/work/wt-robust/tests/e2e/programs/check.h~check_line"
L31:
	dc.l	L32
	dc.l	L11
	dc.l	L71
	dc.l	9
	dc.l	16
	dc.l	1342177280
	dc.l	L12
	dc.l	L72
	dc.l	L52
L13:
	dc.b	"line",0
	dc.b	2
L33:
	dc.b	"ok",0
	dc.b	7
L72:
	dc.l	L13
	dc.l	2
	dc.l	402653184
	dc.l	0
	dc.l	L33
	dc.l	0
	dc.l	402653184
	dc.l	0
	dc.l	0
L52:
	.dstring	"~printf"
	dc.l	1
	.dstring	"~checks_failed"
	.dstring	"~checks_run"
	dc.l	2
	switch	.text
L7_check_line:
	.dstart	"/work/wt-robust/tests/e2e/programs/check.h~check_line:9-10"
OFST:	set	-2
	.dentry	"/work/wt-robust/tests/e2e/programs/check.h~check_line:-65534.0"
	.dcall	"2,2,L7_check_line"
	.dline	"/work/wt-robust/tests/e2e/programs/check.h:11.4.17"
	ldy	L3_checks_run
	iny	
	sty	L3_checks_run
	.dline	"/work/wt-robust/tests/e2e/programs/check.h:12.4-15.5"
	tbne	d,L53
	.dline	"/work/wt-robust/tests/e2e/programs/check.h:13.8.24"
	ldy	L5_checks_failed
	iny	
	sty	L5_checks_failed
	.dline	"/work/wt-robust/tests/e2e/programs/check.h:14.8.42"
	ldd	OFST+4,s
	pshd	
	ldd	#L73
	jsr	_printf
	.dcall	"L7_check_line:_printf"
	leas	2,s
L53:
	.dline	"/work/wt-robust/tests/e2e/programs/check.h:16.1"
	.dquit	"/work/wt-robust/tests/e2e/programs/check.h~check_line:0"
	rts	
	.dendfn	"/work/wt-robust/tests/e2e/programs/check.h:16-16"
	switch	.debug
L34:
	dc.b	"report",0
	dc.b	1
L54:
	dc.l	2048
	.dtable	"/work/wt-robust/tests/e2e/programs/check.h~report"
L32:
	dc.l	L74
	dc.l	L11
	dc.l	L34
	dc.l	20
	dc.l	24
	dc.l	402653184
	dc.l	L54
	dc.l	L35
	dc.l	L15
L55:
	dc.b	"name",0
	dc.b	7
L75:
	dc.l	0
	dc.l	32768
L35:
	dc.l	L55
	dc.l	0
	dc.l	134217792
	dc.l	L75
	dc.l	0
L15:
	.dstring	"~printf"
	dc.l	1
	.dstring	"~checks_failed"
	.dstring	"~checks_run"
	dc.l	2
	switch	.text
L14_report:
	.dstart	"/work/wt-robust/tests/e2e/programs/check.h~report:20-21"
	pshd	
OFST:	set	0
	.dentry	"/work/wt-robust/tests/e2e/programs/check.h~report:-0.2"
	.dcall	"4,0,L14_report"
	.dline	"/work/wt-robust/tests/e2e/programs/check.h:22.4.74"
	ldd	L5_checks_failed
	pshd	
	ldd	L3_checks_run
	pshd	
	ldd	OFST+4,s
	pshd	
	ldd	#L16
	jsr	_printf
	.dcall	"L14_report:_printf"
	leas	6,s
	.dline	"/work/wt-robust/tests/e2e/programs/check.h:23.4.34"
	ldd	L5_checks_failed
	beq	L01
	ldd	#10
L01:
	.dquit	"/work/wt-robust/tests/e2e/programs/check.h~report:0"
	puly	
	rts	
	.dendfn	"/work/wt-robust/tests/e2e/programs/check.h:23-23"
	switch	.debug
L74:
	dc.l	0
	dc.l	L11
	dc.l	0
	dc.l	1
	dc.l	24
	dc.l	0
	dc.l	0
	dc.l	L36
L56:
	dc.b	"checks_run",0
	dc.b	1
L76:
	dc.b	"checks_failed",0
	dc.b	1
L36:
	dc.l	L56
	dc.w	page(L3_checks_run),L3_checks_run
	dc.l	402653184
	dc.l	0
	dc.l	L76
	dc.w	page(L5_checks_failed),L5_checks_failed
	dc.l	402653184
	dc.l	0
	dc.l	0
	.dopt	"/work/wt-robust/tests/e2e/programs/struct_basic.c:0",L2
	.dfile	"/work/wt-robust/tests/e2e/programs/struct_basic.c"
L37:
	dc.l	L77
	dc.l	L57
L77:
	dc.b	"/work/wt-robust/te"
	dc.b	"sts/e2e/programs/s"
	dc.b	"truct_basic.c",0
	dc.b	140
L101:
	dc.b	"width",0
	dc.b	1
L301:
	dc.l	2048
	.dtable	"/work/wt-robust/tests/e2e/programs/struct_basic.c~width"
L57:
	dc.l	L501
	dc.l	L37
	dc.l	L101
	dc.l	7
	dc.l	7
	dc.l	402653184
	dc.l	L301
	dc.l	L111
	dc.l	L701
L311:
	dc.b	"r",0
	dc.b	7
L511:
	dc.l	0
	dc.l	32768
L711:
	dc.l	L121
L321:
	dc.b	"a",0
	dc.b	9
L521:
	dc.l	0
	dc.l	L721
L131:
	dc.b	"x",0
	dc.b	9
L331:
	dc.b	"y",0
	dc.b	9
L531:
	dc.b	"point",0
	dc.b	10
L721:
	dc.l	L531
	dc.l	L131
	dc.l	0
	dc.l	402653184
	dc.l	0
	dc.l	L331
	dc.l	2
	dc.l	402653184
	dc.l	0
	dc.l	0
	dc.l	4
L731:
	dc.b	"b",0
	dc.b	9
L141:
	dc.l	0
	dc.l	L721
L341:
	dc.b	"tag",0
	dc.b	9
L541:
	dc.b	"area",0
	dc.b	9
L741:
	dc.b	"rect",0
	dc.b	10
L121:
	dc.l	L741
	dc.l	L321
	dc.l	0
	dc.l	1207959552
	dc.l	L521
	dc.l	L731
	dc.l	4
	dc.l	1207959552
	dc.l	L141
	dc.l	L341
	dc.l	8
	dc.l	134217728
	dc.l	0
	dc.l	L541
	dc.l	9
	dc.l	536870912
	dc.l	0
	dc.l	0
	dc.l	13
L111:
	dc.l	L311
	dc.l	0
	dc.l	1207959616
	dc.l	L511
	dc.l	0
L701:
	dc.l	0
	dc.l	0
	switch	.text
L17_width:
	.dstart	"/work/wt-robust/tests/e2e/programs/struct_basic.c~width:7-7"
	pshd	
OFST:	set	0
	.dentry	"/work/wt-robust/tests/e2e/programs/struct_basic.c~width:-0.2"
	.dcall	"4,0,L17_width"
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:7.41.64"
	tfr	d,y
	ldd	4,y
	subd	[OFST+0,s]
	.dquit	"/work/wt-robust/tests/e2e/programs/struct_basic.c~width:0"
	puly	
	rts	
	.dendfn	"/work/wt-robust/tests/e2e/programs/struct_basic.c:7-7"
	switch	.debug
L151:
	dc.b	"main",0
	dc.b	6
L351:
	dc.l	2048
	.dtable	"/work/wt-robust/tests/e2e/programs/struct_basic.c~main"
L501:
	dc.l	L551
	dc.l	L37
	dc.l	L151
	dc.l	9
	dc.l	36
	dc.l	402653184
	dc.l	L351
	dc.l	L161
	dc.l	L751
L361:
	dc.b	"i",0
	dc.b	3
L561:
	dc.b	"r",0
	dc.b	3
L761:
	dc.l	0
	dc.l	L121
L171:
	dc.b	"list",0
	dc.b	3
L371:
	dc.l	0
	dc.l	3
L571:
	dc.l	L121
L771:
	dc.b	"p",0
	dc.b	3
L102:
	dc.l	0
	dc.l	0
L302:
	dc.l	L121
L161:
	dc.l	L361
	dc.l	2
	dc.l	402653184
	dc.l	0
	dc.l	L561
	dc.l	15
	dc.l	1207959552
	dc.l	L761
	dc.l	L171
	dc.l	54
	dc.l	1207959744
	dc.l	L371
	dc.l	L771
	dc.l	56
	dc.l	1207959616
	dc.l	L102
	dc.l	0
L751:
	.dstring	"~width"
	.dstring	"~report"
	.dstring	"~check_line"
	dc.l	3
	dc.l	0
	switch	.text
_main:
	.dstart	"/work/wt-robust/tests/e2e/programs/struct_basic.c~main:9-10"
	leas	-58,s
OFST:	set	58
	.dentry	"/work/wt-robust/tests/e2e/programs/struct_basic.c~main:-58.58"
	.dcall	"60,0,_main"
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:13.16.29"
	leay	OFST-41,s
	sty	OFST-56,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:16.4.14"
	ldd	#1
	std	OFST-15,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:16.15.25"
	ldd	#2
	std	OFST-13,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:16.26.37"
	ldd	#11
	std	OFST-11,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:16.38.49"
	ldd	#22
	std	OFST-9,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:16.50.62"
	ldab	#114
	stab	OFST-7,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:17.4.53"
	ldd	OFST-9,s
	subd	OFST-13,s
	tfr	d,y
	ldd	OFST-11,s
	subd	OFST-15,s
	emuls	
	tfr	y,x
	std	OFST-4,s
	stx	OFST-6,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:18.4.26"
	ldd	#18
	pshd	
	ldd	OFST-2,s
	ldx	OFST-4,s
	bne	L02
	cpd	#200
	bne	L02
	ldd	#1
	bra	L42
L02:
	clra	
	clrb	
L42:
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:19.4.27"
	ldd	#19
	std	0,s
	tfr	s,d
	addd	#-13+OFST
	jsr	L17_width
	.dcall	"_main:L17_width"
	cpd	#10
	bne	L62
	ldd	#1
	bra	L03
L62:
	clra	
	clrb	
L03:
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:20.4.24"
	ldd	#20
	std	0,s
	ldab	OFST-5,s
	cmpb	#114
	bne	L23
	ldd	#1
	bra	L43
L23:
	clrb	
L43:
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:21.4.66"
	ldd	#21
	std	0,s
	ldd	#1
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	leas	2,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:22.4.14"
	clra	
	clrb	
	std	OFST-2,s
L502:
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:23.8.24"
	ldd	OFST-2,s
	ldy	#13
	emul	
	addd	#-54+OFST
	ldx	OFST-2,s
	stx	d,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:24.8.29"
	ldd	OFST-2,s
	ldy	#13
	emul	
	leax	d,s
	ldd	OFST-2,s
	ldy	#10
	emul	
	std	OFST-50,x
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:25.8.33"
	ldd	OFST-2,s
	ldy	#13
	emul	
	addd	#13
	leay	d,s
	ldd	#1000
	tfr	y,x
	ldy	OFST-2,s
	emuls	
	exg	x,y
	std	2,y
	stx	0,y
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:22.22-26.5"
	ldy	OFST-2,s
	iny	
	sty	OFST-2,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:22.15.21"
	cpy	#3
	blt	L502
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:27.4.59"
	ldd	#27
	pshd	
	ldy	OFST-54,s
	ldd	0,y
	dbne	d,L63
	ldd	4,y
	cpd	#10
	bne	L63
	ldd	11,y
	ldx	9,y
	bne	L63
	cpd	#1000
	bne	L63
	ldd	#1
	bra	L24
L63:
	clra	
	clrb	
L24:
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	leas	2,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:28.4.8"
	ldy	OFST-56,s
	leay	13,y
	sty	OFST-56,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:29.4.46"
	ldd	#29
	pshd	
	ldd	11,y
	ldx	9,y
	bne	L44
	cpd	#2000
	bne	L44
	tfr	y,d
	jsr	L17_width
	.dcall	"_main:L17_width"
	cpd	#18
	bne	L44
	ldd	#1
	bra	L05
L44:
	clra	
	clrb	
L05:
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:30.4.25"
	ldd	#30
	std	0,s
	leax	OFST-52,s
	stx	OFST-56,s
	ldd	OFST-54,s
	subd	OFST-56,s
	ldx	#13
	idivs	
	cpx	#2
	bne	L25
	ldd	#1
	bra	L45
L25:
	clra	
	clrb	
L45:
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	leas	2,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:31.4.16"
	ldd	#-5
	ldx	OFST-56,s
	std	6,x
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:32.4.29"
	ldd	#32
	pshd	
	ldd	OFST-20,s
	cpd	#-5
	bne	L65
	ldd	#1
	bra	L06
L65:
	clra	
	clrb	
L06:
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:33.4.42"
	ldd	#33
	std	0,s
	leay	OFST-13,s
	sty	OFST-56,s
	tfr	s,d
	addd	#49
	subd	OFST-56,s
	cpd	#4
	bne	L26
	ldd	#1
	bra	L46
L26:
	clra	
	clrb	
L46:
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:34.4.45"
	ldd	#34
	std	0,s
	leay	OFST-13,s
	sty	OFST-56,s
	tfr	s,d
	addd	#54
	subd	OFST-56,s
	cpd	#9
	bne	L66
	ldd	#1
	bra	L07
L66:
	clra	
	clrb	
L07:
	jsr	L7_check_line
	.dcall	"_main:L7_check_line"
	leas	2,s
	.dline	"/work/wt-robust/tests/e2e/programs/struct_basic.c:35.4.34"
	ldd	#L312
	jsr	L14_report
	.dcall	"_main:L14_report"
	.dquit	"/work/wt-robust/tests/e2e/programs/struct_basic.c~main:0"
	leas	58,s
	rts	
	.dendfn	"/work/wt-robust/tests/e2e/programs/struct_basic.c:35-35"
	xdef	_main
	switch	.debug
L551:
	dc.l	0
	dc.l	L37
	dc.l	0
	dc.l	1
	dc.l	36
	dc.l	0
	dc.l	0
	dc.l	0
	switch	.bss
L5_checks_failed:
	ds.b	2
L3_checks_run:
	ds.b	2
	xref	_printf
.const:	section	.data
L73:
	dc.b	"failed: line %d",10,0
L16:
	dc.b	"%s: %d checks, %d "
	dc.b	"failed",10,0
L312:
	dc.b	"struct_basic",0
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
