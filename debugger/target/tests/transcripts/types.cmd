* The types a program names: typedefs of a structure and an enumeration
* (+debug describes them), casts to them and their sizes, a cast to a name
* that is no type; in a header, the lines of a statement over three lines
* listed only as far as the range asked for.
load shapes.h12
break add
go
eval sizeof(box_t), sizeof(shape_kind_t), kind
eval ((box_t *)&boxes[1])->height, *(box_t *)boxes
eval (shape_kind_t)2, (shape_kind_t)1 == kind
eval (shapes_t)2
eval (box *)boxes
print shapes.h:14:15
print /A shapes.h:14:15
