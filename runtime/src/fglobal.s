; HCS12X doubles reached by global addressing (GPAGE already holds the
; high part of the global address).
; c_dgtod  (0,x) = the double at global (0,y)
; c_dtodg  the double at global (0,x) = (0,y)
; c_dgtos  pushes the double at global (0,y) onto the stack (8 bytes)
; Every register is kept.
	xdef	c_dgtod,c_dtodg,c_dgtos
	switch	.text
c_dgtod:
	pshd
	gldd	0,y
	std	0,x
	gldd	2,y
	std	2,x
	gldd	4,y
	std	4,x
	gldd	6,y
	std	6,x
	puld
	rts
c_dtodg:
	pshd
	ldd	0,y
	gstd	0,x
	ldd	2,y
	gstd	2,x
	ldd	4,y
	gstd	4,x
	ldd	6,y
	gstd	6,x
	puld
	rts
c_dgtos:
	leas	-8,s
	movw	8,s,0,s
	pshd
	gldd	0,y
	std	4,s
	gldd	2,y
	std	6,s
	gldd	4,y
	std	8,s
	gldd	6,y
	std	10,s
	puld
	rts
	end
