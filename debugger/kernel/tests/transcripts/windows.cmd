* The search path, sessions and layouts, and the window commands.
path
path "src|inc"
path
path "|more"
path "first|"
path
path src
session /s saved.ssn
session /l saved.ssn
layout /L nolayout.lyt
layout /s nodir/x.lyt
session /k x
cmdwin /s /h
cmdwin /x
disa
wregs
wregs
wstack
stack
maximize
minimize
sys echo hello
