   1                     ; options: -c
   2                     ; Macros, repeat blocks and conditional assembly, with a cross reference.
   3       00000004      SIZE:	equ	4
   4       00000000      FLAG:	set	0
   5                     push2:	macro	\first,\second
   6                     	ldaa	#\first
   7                     	ifnc	"\second",""
   8                     	ldab	#\second
   9                     	endif
  10                     \@done:	nop
  11                     	endm
  12                     table:	macro
  13                     	dc.b	\#,\*
  14                     	endm
  15                     start:	push2	1
  21                     	push2	2,3
  27                     	table	5,6,7
  32  000c 04            	dc.b	SIZE
  33  000d 04            	dc.b	SIZE
  34  000e 04            	dc.b	SIZE
  35  000f 04            	dc.b	SIZE
  39  0010 000a          	dc.w	10
  40  0012 0014          	dc.w	20
  42  0014 59            	dc.b	'Y'
  49                     	clist	on
  50                     	ifndef	later
  51  0015 02            	dc.b	2
  52                     	else
  53                     	dc.b	3
  54                     	endif
  55       00000001      FLAG:	set	FLAG+1
  56  0016 01            	dc.b	FLAG
  57  0017 3d            later:	rts
  59                     	push2	4
  60  0018 8604          	ldaa	#4
  61                     	ifnc	"",""
  62                     	ldab	#\second
  63                     	endif
  64  001a a7            .10done:	nop

Symbol table:

.10done    0000001a    Defined, Not Referenced
              64
.1done     00000002    Defined, Not Referenced
              20
.2done     00000007    Defined, Not Referenced
              26
FLAG       00000001    Defined, Absolute
               4    55    56
SIZE       00000004    Defined, Absolute
               3    29    32    33    34    35    41
__VRNL__   00000001    Defined, Not Referenced, Absolute
             ***
later      00000017    Defined, Not Referenced
              57
start      00000000    Defined, Not Referenced
              15
