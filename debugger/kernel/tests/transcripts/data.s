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
	.dopt	"data.c:0",L2
	.dfile	"data.c"
L5:
	dc.l	L11
	dc.l	L7
L11:
	dc.b	"data.c",0
	dc.b	140
L31:
	dc.b	"twice",0
	dc.b	1
L51:
	dc.l	2048
	.dtable	"data.c~twice"
L7:
	dc.l	L71
	dc.l	L5
	dc.l	L31
	dc.l	20
	dc.l	23
	dc.l	402653184
	dc.l	L51
	dc.l	L32
	dc.l	L12
L52:
	dc.b	"v",0
	dc.b	7
L32:
	dc.l	L52
	dc.l	0
	dc.l	402653184
	dc.l	0
	dc.l	0
L12:
	dc.l	0
	dc.l	0
	switch	.text
L3_twice:
	.dstart	"data.c~twice:20-21"
	.dentry	"data.c~twice:-0.0"
	.dcall	"2,0,L3_twice"
	.dline	"data.c:22.4.17"
	lsld	
	.dquit	"data.c~twice:0"
	rts	
	.dendfn	"data.c:22-22"
	switch	.debug
L72:
	dc.b	"main",0
	dc.b	6
L13:
	dc.l	2048
	.dtable	"data.c~main"
L71:
	dc.l	L33
	dc.l	L5
	dc.l	L72
	dc.l	25
	dc.l	31
	dc.l	402653184
	dc.l	L13
	dc.l	L73
	dc.l	L53
L14:
	dc.b	"step",0
	dc.b	3
L73:
	dc.l	L14
	dc.l	2
	dc.l	402653184
	dc.l	0
	dc.l	0
L53:
	.dstring	"~twice"
	dc.l	1
	.dstring	"~cursor"
	.dstring	"~path"
	.dstring	"~counter"
	dc.l	3
	switch	.text
_main:
	.dstart	"data.c~main:25-26"
	.dentry	"data.c~main:-0.0"
	.dcall	"2,0,_main"
	.dline	"data.c:27.8.16"
	.dline	"data.c:28.4.22"
	ldd	#_path+4
	std	_cursor
	.dline	"data.c:29.4.36"
	ldd	_counter
	addd	#2
	jsr	L3_twice
	.dcall	"_main:L3_twice"
	std	_counter
	.dline	"data.c:30.4.19"
	.dquit	"data.c~main:0"
	rts	
	.dendfn	"data.c:30-30"
	xdef	_main
	switch	.debug
L33:
	dc.l	0
	dc.l	L5
	dc.l	0
	dc.l	1
	dc.l	31
	dc.l	0
	dc.l	0
	dc.l	L34
L54:
	dc.b	"counter",0
	dc.b	6
L74:
	dc.b	"total",0
	dc.b	6
L15:
	dc.b	"name",0
	dc.b	6
L35:
	dc.l	0
	dc.l	8
L55:
	dc.b	"text",0
	dc.b	6
L75:
	dc.l	0
	dc.l	0
L16:
	dc.b	"bytes",0
	dc.b	6
L36:
	dc.l	0
	dc.l	4
L56:
	dc.b	"origin",0
	dc.b	6
L76:
	dc.l	0
	dc.l	L17
L37:
	dc.b	"x",0
	dc.b	9
L57:
	dc.b	"y",0
	dc.b	9
L77:
	dc.b	"point",0
	dc.b	10
L17:
	dc.l	L77
	dc.l	L37
	dc.l	0
	dc.l	402653184
	dc.l	0
	dc.l	L57
	dc.l	2
	dc.l	402653184
	dc.l	0
	dc.l	0
	dc.l	4
L101:
	dc.b	"path",0
	dc.b	6
L301:
	dc.l	0
	dc.l	3
L501:
	dc.l	L17
L701:
	dc.b	"cursor",0
	dc.b	6
L111:
	dc.l	0
	dc.l	0
L311:
	dc.l	L17
L511:
	dc.b	"state",0
	dc.b	6
L711:
	dc.l	0
	dc.l	L121
L321:
	dc.b	"ready",0
	dc.b	9
L521:
	dc.l	0
	dc.l	1
L721:
	dc.b	"mode",0
	dc.b	9
L131:
	dc.l	0
	dc.l	259
L331:
	dc.b	"flags",0
	dc.b	10
L121:
	dc.l	L331
	dc.l	L321
	dc.l	0
	dc.l	184549376
	dc.l	L521
	dc.l	L721
	dc.l	0
	dc.l	184549376
	dc.l	L131
	dc.l	0
	dc.l	1
L531:
	dc.b	"paint",0
	dc.b	6
L731:
	dc.l	0
	dc.l	L141
L341:
	dc.b	"red",0
	dc.b	12
L541:
	dc.b	"green",0
	dc.b	12
L741:
	dc.b	"blue",0
	dc.b	12
L151:
	dc.b	"color",0
	dc.b	13
L141:
	dc.l	L151
	dc.l	L341
	dc.l	0
	dc.l	167772160
	dc.l	0
	dc.l	L541
	dc.l	5
	dc.l	167772160
	dc.l	0
	dc.l	L741
	dc.l	6
	dc.l	167772160
	dc.l	0
	dc.l	0
L351:
	dc.b	"ratio",0
	dc.b	6
L551:
	dc.b	"scale",0
	dc.b	6
L34:
	dc.l	L54
	dc.w	page(_counter),_counter
	dc.l	402653184
	dc.l	0
	dc.l	L74
	dc.w	page(_total),_total
	dc.l	536870912
	dc.l	0
	dc.l	L15
	dc.w	page(_name),_name
	dc.l	134217920
	dc.l	L35
	dc.l	L55
	dc.w	page(_text),_text
	dc.l	134217792
	dc.l	L75
	dc.l	L16
	dc.w	page(_bytes),_bytes
	dc.l	167772352
	dc.l	L36
	dc.l	L56
	dc.w	page(_origin),_origin
	dc.l	1207959552
	dc.l	L76
	dc.l	L101
	dc.w	page(_path),_path
	dc.l	1207959744
	dc.l	L301
	dc.l	L701
	dc.w	page(_cursor),_cursor
	dc.l	1207959616
	dc.l	L111
	dc.l	L511
	dc.w	page(_state),_state
	dc.l	1207959552
	dc.l	L711
	dc.l	L531
	dc.w	page(_paint),_paint
	dc.l	1258291200
	dc.l	L731
	dc.l	L351
	dc.w	page(_ratio),_ratio
	dc.l	671088640
	dc.l	0
	dc.l	L551
	dc.w	page(_scale),_scale
	dc.l	687865856
	dc.l	0
	dc.l	0
	switch	.bss
_scale:
	ds.b	8
_ratio:
	ds.b	4
_paint:
	ds.b	1
_state:
	ds.b	1
_cursor:
	ds.b	2
_path:
	ds.b	12
_origin:
	ds.b	4
_bytes:
	ds.b	4
_text:
	ds.b	2
_name:
	ds.b	8
_total:
	ds.b	4
_counter:
	ds.b	2
	xdef	_scale
	xdef	_ratio
	xdef	_paint
	xdef	_state
	xdef	_cursor
	xdef	_path
	xdef	_origin
	xdef	_bytes
	xdef	_text
	xdef	_name
	xdef	_total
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
