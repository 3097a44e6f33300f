; Ending a program on the simulated chip: bgnd stops the run and the runner
; takes register B as its exit status.
;
;   _exit     C exit(int): the status in D (its low byte in B) ends the run.
;   _abort    C abort(): ends the run with status 134.
;   __rtfail  run-time failure: ends the run with the status in B; used for
;             division by zero (136) and stack overflow (139).
	xdef	_exit,_abort,__rtfail
	switch	.text
_exit:
__rtfail:
	bgnd
	bra	__rtfail
_abort:
	ldab	#134
	bra	__rtfail
	end
