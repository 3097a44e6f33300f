; Long shifts by a variable count. A count of 32 or more shifts every bit
; out (0, or the sign for an arithmetic right shift).
; c_llsh    X:D = X:D << Y              Y kept
; c_lrsh    X:D = X:D >> Y  (signed)    Y kept
; c_lursh   X:D = X:D >> Y  (unsigned)  Y kept
; c_lglsh   (0,y) = (0,y) << D          X and Y kept, D not kept
; c_lgrsh   (0,y) = (0,y) >> D signed   X and Y kept, D not kept
; c_lgursh  (0,y) = (0,y) >> D unsigned X and Y kept, D not kept
; c_lursha  X:D = (B:X as 24 bits) >> A, unsigned (A at least 1); Y kept
	xdef	c_llsh,c_lrsh,c_lursh,c_lglsh,c_lgrsh,c_lgursh,c_lursha
	switch	.text
; the count in Y, at most 32
sh_count:
	cpy	#32
	bls	sh_ok
	ldy	#32
sh_ok:
	rts
c_llsh:
	pshy
	bsr	sh_count
	tbeq	y,ll_done
ll_loop:
	lsld
	exg	d,x
	rolb
	rola
	exg	d,x
	dbne	y,ll_loop
ll_done:
	puly
	rts
c_lrsh:
	pshy
	bsr	sh_count
	tbeq	y,ll_done
lr_loop:
	exg	d,x
	asra
	rorb
	exg	d,x
	rora
	rorb
	dbne	y,lr_loop
	puly
	rts
c_lursh:
	pshy
	bsr	sh_count
	tbeq	y,ll_done
lu_loop:
	exg	d,x
	lsrd
	exg	d,x
	rora
	rorb
	dbne	y,lu_loop
	puly
	rts
; memory forms: the count into X
mem_count:
	tfr	d,x
	cpx	#32
	bls	mc_ok
	ldx	#32
mc_ok:
	rts
c_lglsh:
	pshx
	bsr	mem_count
	tbeq	x,mg_done
mgl_loop:
	lsl	3,y
	rol	2,y
	rol	1,y
	rol	0,y
	dbne	x,mgl_loop
mg_done:
	pulx
	rts
c_lgrsh:
	pshx
	bsr	mem_count
	tbeq	x,mg_done
mgr_loop:
	asr	0,y
	ror	1,y
	ror	2,y
	ror	3,y
	dbne	x,mgr_loop
	pulx
	rts
c_lgursh:
	pshx
	bsr	mem_count
	tbeq	x,mg_done
mgu_loop:
	lsr	0,y
	ror	1,y
	ror	2,y
	ror	3,y
	dbne	x,mgu_loop
	pulx
	rts
c_lursha:
	tsta
	beq	la_done
la_loop:
	lsrb
	exg	d,x
	rora
	rorb
	exg	d,x
	dbne	a,la_loop
la_done:
	exg	d,x
	rts
	end
