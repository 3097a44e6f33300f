   1                     ; options: -l
   2                     ; Text in the form the code generator writes: info block, debug directives,
   3                     ; functions with frames, branches and externals.
   9                     	switch	.text
  11                     	xdef	_main
  12                     _main:
  14  0000 1b9e          	leas	-2,sp
  16  0002 cc000a        	ldd	#10
  17  0005 6c80          	std	0,sp
  18                     L1:
  20  0007 ec80          	ldd	0,sp
  21  0009 830001        	subd	#1
  22  000c 6c80          	std	0,sp
  23  000e 26f7          	bne	L1
  25  0010 160000        	jsr	_helper
  26  0013 1b82          	leas	2,sp
  27  0015 3d            	rts
  29                     _empty:
  34                     	xref	_helper
  35                     	end
