; prints through SCI0 and ends with status 5
	switch	.text
start:	lds	#$3f00
	ldx	#msg
loop:	ldab	1,x+
	beq	done
wait:	brclr	$cc,#$80,wait
	stab	$cf
	bra	loop
done:	ldab	#5
	bgnd
msg:	dc.b	"Hi",10,0
vectors:	section	.data
	dc.w	start
