* The data commands on the program's globals (the target's RAM starts clear).
load data.h12
* eval: one line per expression, format letters, the unit of a symbol.
eval counter, total, name, origin, path[1], cursor, paint, ratio
update counter = 1234
update total = -70000
update name = "ab", "c\n"
update ratio = 2
update scale = 0.015
update paint = 5
update state.mode = 6
update origin.y = -3
update cursor = &path[1]
update path[1].x = 0x41
eval counter, total, ratio, scale, paint, state, state.mode, origin, cursor->x
eval /x counter, total, origin.y
eval /h counter; x /b bytes[0]; x /o counter; x /u origin.y; x /d 0xffff
eval /c name[0]; eval /C name[2]; eval /s name; eval /S name; eval /q counter
eval name[#], name[0#3], path[1#2]
eval sizeof(struct point), sizeof(path), &path[2] - &path[0], (char)300, 'AB'
eval main, twice, *cursor, &origin.y, $pc
eval .limit = 100, .limit / 3, .limit % 7
* eval: an error is said for its own expression; the rest of the list goes on.
eval 1, 2 / 0, 3
eval nothing
eval data.c:nothing; eval nofile.c:counter
eval /z 1
eval /f 1
eval /f:q 1
eval origin.z
* update: the forms and their errors.
update origin = 1
update counter = "x"
update 3 = 4
update counter = nothing
update $a = 0x12
update .v = 7
eval .v, $a
* Asked values: the kernel has no console, the line it reads is empty.
update counter = ?
update name = ?s, "xy"
eval /s name
* monit: monitors are added quietly; errors name the expression.
monit counter, /x total
monit /x counter, total
monit 1 / 0
monit /k counter
write /m monitors.cmd
* mess: text, escapes and conversions, no line end of its own.
mess "counter=%d total=%x %% %q\n", counter, total
mess "name=%s char=%c\n", name, name[0]
mess "none\n"
mess "bad %d\n", nothing
mess no quote
* dump: an inclusive end, the units, the radixes and the ASCII column.
dump name, 16
dump /w /a name name+8
dump /l /f:d &total, 4
dump /f:b /b &counter, 1
dump /f:o &counter, 2
dump name name
dump /f:x name, 1
dump /f name, 1
dump /k name, 1
dump nothing, 1
dump name, nothing
* fill and mm write units over a range; verify reads them back.
fill /w bytes, 4 0x1234
dump bytes, 4
fill /v bytes bytes+1 0x77
dump bytes, 4
fill bytes, 0 1
fill bytes+2 bytes 1
fill bytes, 2
fill nothing, 2 1
mm /l bytes 0xCAFEBABE
dump bytes, 4
mm bytes
mm /x bytes 1
