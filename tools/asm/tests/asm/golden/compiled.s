; options: -l
; Text in the form the code generator writes: info block, debug directives,
; functions with frames, branches and externals.
	.info	"vpm12 V4.11.1:"
	.info	" -x"
	.info;
	.info	"vgm12 V4.8.11:"
	.info;
	switch	.text
	.dfile	"prog.c"
	xdef	_main
_main:
	.dstart	"_main:1"
	leas	-2,sp
	.dline	"3"
	ldd	#10
	std	0,sp
L1:
	.dline	"4"
	ldd	0,sp
	subd	#1
	std	0,sp
	bne	L1
	.dline	"5"
	jsr	_helper
	leas	2,sp
	rts
	.dendfn	"_main"
_empty:
	.dstart	"_empty:1"
	.dendfn	"_empty"
	.dcall	"_main _helper"
	.dopt	"x",_main
	xref	_helper
	end
