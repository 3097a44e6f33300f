* Optimised code (the kit's default) and C's conversions: the frames of a
* recursion, variables the optimiser keeps in registers, and conversions
* of the evaluator, as the programs compute and print them.
output optimised.out
load depth.h12
break depth():14
go
stack
eval n, r
go
stack
eval n, r
load kept.h12
break tally():25
break scale():17
break twice():11
go
eval k, s
stack
go
eval k
stack
go
eval v
stack
istep
eval v
stack
load conversions.h12
break checkpoint()
go
eval (double)g_u32, g_u32 > 0.5, g_fl < g_u32, g_u32 / 2.0 > 1e9, g_db - g_u32
eval (char)g_u8, (char)g_u8 < 0, (unsigned long)g_db
eval /x g_s16
eval /u g_s16
output
quit
