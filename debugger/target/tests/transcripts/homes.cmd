* A local whose value is known wherever it is read has no home: no code
* keeps it, and main has no frame, so it reads "not available here" (its
* slot would be the return address), is not written and has no address.
load shapes.h12
break twice
go
stack
move /u
eval step
eval &step
update step = 5
eval boxes[1].width
finish
eval boxes[1].height
stack
