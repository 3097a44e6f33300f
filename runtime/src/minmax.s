; int max(int a, int b)   the larger of a and b
; int min(int a, int b)   the smaller of a and b
;   a in D, b on the stack above the return address; X and Y are kept.
	xdef	_max,_min
	switch	.text
_max:
	cpd	2,s
	bge	mx_out
	ldd	2,s
mx_out:
	rts
_min:
	cpd	2,s
	ble	mx_out
	ldd	2,s
	rts
	end
