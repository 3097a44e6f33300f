; void *memcpy(void *s1, const void *s2, size_t n)
;   s1 in D, s2 and n on the stack above the return address; returns s1;
;   Y is kept. The count is taken apart bit by bit: an odd byte, then one,
;   two and four words, then blocks of eight words (2.7 cycles a byte).
	xdef	_memcpy
	switch	.text
_memcpy:
	pshy
	pshd
	tfr	d,x
	ldy	6,s
	ldd	8,s
	lsrd
	bcc	mc_1
	movb	1,y+,1,x+
mc_1:
	beq	mc_done
	lsrd
	bcc	mc_2
	movw	2,y+,2,x+
mc_2:
	beq	mc_done
	lsrd
	bcc	mc_4
	movw	2,y+,2,x+
	movw	2,y+,2,x+
mc_4:
	beq	mc_done
	lsrd
	bcc	mc_8
	movw	2,y+,2,x+
	movw	2,y+,2,x+
	movw	2,y+,2,x+
	movw	2,y+,2,x+
mc_8:
	beq	mc_done
mc_loop:
	movw	2,y+,2,x+
	movw	2,y+,2,x+
	movw	2,y+,2,x+
	movw	2,y+,2,x+
	movw	2,y+,2,x+
	movw	2,y+,2,x+
	movw	2,y+,2,x+
	movw	2,y+,2,x+
	dbne	d,mc_loop
mc_done:
	puld
	puly
	rts
	end
