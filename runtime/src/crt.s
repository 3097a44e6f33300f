; Start-up of a C program on the simulated chip.
;
; Reset enters __stext: the stack pointer is set to __stack, every
; initialised segment is copied from its image in read-only memory to its
; run-time address as the linker's descriptor __idesc__ lists them, the bss
; from __sbss to __memory is cleared, and main is called. Its result (B, the
; low byte of the int in D) ends the run through bgnd: the runner's exit
; status.
;
; Descriptor layout (high byte first): the address of the first image byte,
; then per initialised segment a flag byte (never 0; bit 7: a 2-byte page
; field follows), the run-time start address and the end address of its
; image (the next image starts there); a zero byte ends the list. With a
; page field other than 0 (HCS12X, assembled with S12X defined) the start
; address is the low 16 bits of a global address and the page its bits
; 16-23: the image is stored through GPAGE. Page 0 is the CPU's own
; address space. On the HCS12X the global bss (__sgbss to __egbss, one
; 64 KB global page) is cleared too, and main starts with GPAGE holding the
; page of the global constants (phigh(__sgconst)), as compiled code expects.
; __stack, __sbss and __memory come from the link command file. The
; reset vector is the section reset; a program's other vectors go in its
; section .vectors (the chip's table below the reset vector: HCS12
; 0xff80-0xfffd, HCS12X 0xff10-0xfffd) or, from assembly, in section
; vectors (0xff80-0xfffd on both).
	xdef	__stext
	xref	_main,__idesc__,__stack,__sbss,__memory
	ifdef	S12X
	xref	__sgconst,__sgbss,__egbss
	endif
	switch	.text
GPAGE:	equ	$10
__stext:
	lds	#__stack
	ldy	#__idesc__
	ldx	2,y+
ini_next:
	ldaa	1,y+
	beq	ini_done
	bita	#$80
	bne	ini_paged
ini_entry:
	ldd	0,y
	pshy
	ldy	2,y
	pshy
	tfr	d,y
ini_copy:
	cpx	0,s
	bhs	ini_copied
	movb	1,x+,1,y+
	bra	ini_copy
ini_copied:
	leas	2,s
	puly
	leay	4,y
	bra	ini_next
ini_done:
	ifdef	S12X
	movb	#phigh(__sgbss),GPAGE
	ldx	#plow(__sgbss)
	clra
	bra	gbss_test
gbss_loop:
	gstaa	1,x+
gbss_test:
	cpx	#plow(__egbss)
	blo	gbss_loop
	movb	#phigh(__sgconst),GPAGE
	endif
	ldx	#__sbss
	bra	bss_test
bss_loop:
	clr	1,x+
bss_test:
	cpx	#__memory
	blo	bss_loop
	jsr	_main
ini_end:
	bgnd
	bra	ini_end
	ifdef	S12X
; a page field: the run-time address is the low 16 bits of a global
; address whose bits 16-23 are the page; the image goes there through GPAGE
ini_paged:
	ldab	1,y
	leay	2,y
	tstb
	beq	ini_entry
	stab	GPAGE
	ldd	0,y
	pshy
	ldy	2,y
	pshy
	tfr	d,y
ini_gcopy:
	cpx	0,s
	bhs	ini_copied
	ldaa	1,x+
	gstaa	1,y+
	bra	ini_gcopy
	else
ini_paged:
	leay	2,y
	bra	ini_entry
	endif
reset:	section	.data
	dc.w	__stext
	end
