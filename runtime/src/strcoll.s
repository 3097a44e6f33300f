; int strcoll(const char *s1, const char *s2)
;   the "C" locale's collation is strcmp's order.
	xdef	_strcoll
	xref	_strcmp
	switch	.text
_strcoll:
	jmp	_strcmp
	end
