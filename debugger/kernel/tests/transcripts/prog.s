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
.const:	section	.data
L3_banner:
	dc.b	"kit",0
	switch	.debug
	.dopt	"prog.c:0",L2
	.dfile	"prog.c"
L7:
	dc.l	L31
	dc.l	L11
L31:
	dc.b	"prog.c",0
	dc.b	140
L51:
	dc.b	"twice",0
	dc.b	1
L71:
	dc.l	2048
	.dtable	"prog.c~twice"
L11:
	dc.l	L12
	dc.l	L7
	dc.l	L51
	dc.l	6
	dc.l	9
	dc.l	402653184
	dc.l	L71
	dc.l	L52
	dc.l	L32
L72:
	dc.b	"v",0
	dc.b	7
L52:
	dc.l	L72
	dc.l	0
	dc.l	402653184
	dc.l	0
	dc.l	0
L32:
	dc.l	0
	dc.l	0
	switch	.text
L5_twice:
	.dstart	"prog.c~twice:6-7"
	.dentry	"prog.c~twice:-0.0"
	.dcall	"2,0,L5_twice"
	.dline	"prog.c:8.4.17"
	lsld	
	.dquit	"prog.c~twice:0"
	rts	
	.dendfn	"prog.c:8-8"
	switch	.debug
L13:
	dc.b	"main",0
	dc.b	6
L33:
	dc.l	2048
	.dtable	"prog.c~main"
L12:
	dc.l	L53
	dc.l	L7
	dc.l	L13
	dc.l	11
	dc.l	16
	dc.l	402653184
	dc.l	L33
	dc.l	L14
	dc.l	L73
L34:
	dc.b	"step",0
	dc.b	3
L14:
	dc.l	L34
	dc.l	2
	dc.l	402653184
	dc.l	0
	dc.l	0
L73:
	.dstring	"~twice"
	dc.l	1
	.dstring	"~banner"
	.dstring	"~counter"
	dc.l	2
	switch	.text
_main:
	.dstart	"prog.c~main:11-12"
	.dentry	"prog.c~main:-0.0"
	.dcall	"2,0,_main"
	.dline	"prog.c:13.8.16"
	.dline	"prog.c:14.4.48"
	ldd	_counter
	addd	#2
	jsr	L5_twice
	.dcall	"_main:L5_twice"
	addd	#107
	std	_counter
	.dline	"prog.c:15.4.19"
	.dquit	"prog.c~main:0"
	rts	
	.dendfn	"prog.c:15-15"
	xdef	_main
	switch	.debug
L53:
	dc.l	0
	dc.l	L7
	dc.l	0
	dc.l	1
	dc.l	16
	dc.l	0
	dc.l	0
	dc.l	L54
L74:
	dc.b	"counter",0
	dc.b	6
L15:
	dc.b	"banner",0
	dc.b	1
L35:
	dc.l	32768
	dc.l	4
L54:
	dc.l	L74
	dc.w	page(_counter),_counter
	dc.l	402653184
	dc.l	0
	dc.l	L15
	dc.w	page(L3_banner),L3_banner
	dc.l	134217920
	dc.l	L35
	dc.l	0
	switch	.bss
_counter:
	ds.b	2
	xdef	_counter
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
