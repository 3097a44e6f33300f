; a routine of the start-up
;
start:  ldaa #1      ; load
        LDAB 2,x
        ldaa;x
        dc.b 1,2
        xdef start
        bra start
