/* Assembly text at file level and in a function. */
#asm
        xdef    marker
marker: nop
#endasm

void wait_cycles(void)
{
#asm
        nop
        nop
#endasm
}
