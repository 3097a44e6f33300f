; options: -l
; Sections, attributes, relocation kinds and external references.
	xdef	_entry, _table
	xref	_far_func, _count
	xref.b	_zp
	xref.l	_paged
	switch	.text
_entry:	ldaa	_zp
	ldd	_count
	jsr	_far_func
	call	_paged
	ldx	#_table
	bra	_entry
	switch	.data
_table:	dc.w	_entry, _count+2
	dc.b	high(_entry), low(_entry), page(_paged)
	dc.w	page(_paged)
	dc.b	phigh(_table)
	dc.w	plow(_table)
	dc.l	_far_func-4
	switch	.bss
buffer:	ds.b	16
	bsct
fast:	dc.b	1
	switch	.ubsct
zbuf:	ds.w	2
rom:	section	code,abs
	org	$C000
vector:	dc.w	_entry
paged:	section	long,code
	nop
	ldaa	fast
	ldaa	buffer
	.nobank
	even
