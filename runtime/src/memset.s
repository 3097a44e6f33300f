; void *memset(void *s, int c, size_t n)
;   s in D, c and n on the stack above the return address; returns s;
;   Y is kept. The count is taken apart as in memcpy; the words are stored
;   from Y, which holds the byte twice (1.2 cycles a byte).
	xdef	_memset
	switch	.text
_memset:
	pshy
	pshd
	tfr	d,x
	ldab	7,s
	tfr	b,a
	tfr	d,y
	ldd	8,s
	lsrd
	bcc	ms_1
	movb	7,s,1,x+
ms_1:
	beq	ms_done
	lsrd
	bcc	ms_2
	sty	2,x+
ms_2:
	tbeq	d,ms_done
	lsrd
	bcc	ms_4
	sty	2,x+
	sty	2,x+
ms_4:
	tbeq	d,ms_done
	lsrd
	bcc	ms_8
	sty	2,x+
	sty	2,x+
	sty	2,x+
	sty	2,x+
ms_8:
	tbeq	d,ms_done
ms_loop:
	sty	2,x+
	sty	2,x+
	sty	2,x+
	sty	2,x+
	sty	2,x+
	sty	2,x+
	sty	2,x+
	sty	2,x+
	dbne	d,ms_loop
ms_done:
	puld
	puly
	rts
	end
