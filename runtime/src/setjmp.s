; int setjmp(jmp_buf env)
;   env in D: keeps the caller's stack pointer, its return address and the
;   program page (PPAGE, for a caller in paged code) in env's first five
;   bytes; returns 0. X is changed, Y kept.
; void longjmp(jmp_buf env, int val)
;   env in D, val on the stack above the return address: returns from the
;   setjmp that filled env once more, with val (1 for a val of 0), its
;   stack and program page as they were; the function that called setjmp
;   must not have returned since.
	xdef	_setjmp,_longjmp
	switch	.text
PPAGE:	equ	$30
_setjmp:
	tfr	d,x
	sts	0,x
	movw	0,s,2,x
	movb	PPAGE,4,x
	clra
	clrb
	rts
_longjmp:
	tfr	d,x
	ldd	2,s
	bne	lj_val
	incb
lj_val:
	lds	0,x
	leas	2,s
	movb	4,x,PPAGE
	jmp	[2,x]
	end
