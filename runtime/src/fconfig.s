; The flash configuration bytes of a program in the chip's flash, linked by
; the kit's link command files beside the start-up: no flash block
; protected (FPROT at 0xff0d) and the security byte FSEC at 0xff0f
; unsecured (bits 1-0 = 10), so that the reset after the program is
; programmed leaves the chip open to the debugger. A program linked
; without it leaves FSEC erased (0xff): the chip is secured at its next
; reset.
security:	section	.data
	dc.b	$ff,$ff,$fe
	end
