   1                     ; options: -l
   2                     ; Sections, attributes, relocation kinds and external references.
   3                     	xdef	_entry, _table
   4                     	xref	_far_func, _count
   5                     	xref.b	_zp
   6                     	xref.l	_paged
   7                     	switch	.text
   8  0000 9600          _entry:	ldaa	_zp
   9  0002 fc0000        	ldd	_count
  10  0005 160000        	jsr	_far_func
  11  0008 4a000000      	call	_paged
  12  000c ce0000        	ldx	#_table
  13  000f 20ef          	bra	_entry
  14                     	switch	.data
  15  0000 00000002      _table:	dc.w	_entry, _count+2
  16  0004 000000        	dc.b	high(_entry), low(_entry), page(_paged)
  17  0007 0000          	dc.w	page(_paged)
  18  0009 00            	dc.b	phigh(_table)
  19  000a 0000          	dc.w	plow(_table)
  20  000c fffffffc      	dc.l	_far_func-4
  21                     	switch	.bss
  22                     buffer:	ds.b	16
  23                     	bsct
  24  0000 01            fast:	dc.b	1
  25                     	switch	.ubsct
  26                     zbuf:	ds.w	2
  27                     rom:	section	code,abs
  28  c000               	org	$C000
  29  c000 0000          vector:	dc.w	_entry
  30                     paged:	section	long,code
  31  0000 a7            	nop
  32  0001 9600          	ldaa	fast
  33  0003 b60000        	ldaa	buffer
  35                     	even
