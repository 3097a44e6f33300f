* A debugging session on a compiled program: breakpoints, runs, steps,
* counts, command texts in events, watches of data.
load stepping.h12
* From the entry: the start of main, then its lines one by one.
step
stack
step
step
eval i, count, seen[count - 1]
* step 3: the rest of line 18, then the start and first line of square.
step 3
stack
eval v, count, seen[count - 1]
* finish: back in the caller, at its next line.
finish
stack
eval i, total, seen[count - 1]
* ostep steps over the call of square.
ostep
ostep
ostep
eval i, count, seen[count - 1]
* A breakpoint with a count stops on its pass; its count starts again.
break /C:2 main():18
go
eval i, count
break
* The program again from its start.
del *
zero
update count = 0
update total = 0
* A watch runs its command text at every hit; go inside a text resumes.
watch main():20 {eval i}
break main():22 {eval total; go}
break main():23
go
watch
eval i, count
* A run to a destination leaves no event behind.
del *
zero
update count = 0
update total = 0
go main():20
eval i, count
break
* A data-change event fires at the first stop after the change (here the
* halt at a watch).
update changed = 0
break changed
watch main():23
go
break
del *
* A command text may delete its own event.
zero
update count = 0
update total = 0
break main():17 {del *}
go
break
* A data event stops at the store that changes the variable.
zero
update count = 0
update total = 0
update changed = 0
dbreak /t:w changed
go
eval changed, seen[count - 1]
del *
* istep: one instruction.
regs
istep
regs
* The program's own bgnd ends a run, also a run from there.
go
stack
go
regs
