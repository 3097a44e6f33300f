; char *strtok(char *s1, const char *s2)
;   s1 in D, s2 on the stack above the return address. With s1 not null,
;   a new string is split; with a null s1 the split goes on where the last
;   call left it. Skips the characters of s2, ends the token at the next
;   one (written over with a terminator) and returns the token, or a null
;   pointer when no token is left. Y is kept.
	xdef	_strtok
	switch	.bss
tk_next:
	ds.b	2
	switch	.text
_strtok:
	pshy
	tbne	d,tk_have
	ldd	tk_next
	beq	tk_none
tk_have:
	tfr	d,x
tk_skip:
	ldaa	0,x
	beq	tk_end
	ldy	4,s
tk_lead:
	ldab	1,y+
	beq	tk_start
	cba
	bne	tk_lead
	inx
	bra	tk_skip
tk_start:
	pshx
tk_scan:
	ldaa	0,x
	beq	tk_last
	ldy	6,s
tk_delim:
	ldab	1,y+
	beq	tk_more
	cba
	bne	tk_delim
	clr	1,x+
tk_last:
	stx	tk_next
	puld
	puly
	rts
tk_more:
	inx
	bra	tk_scan
tk_end:
	stx	tk_next
tk_none:
	clra
	clrb
	puly
	rts
	end
