* Nested command files, the rest of the line, the search path.
input lib/first.cmd; x 100
input lib/with blank.cmd	x 200
input missing.cmd; x 300
input second.cmd
path "lib"
input second.cmd; x 400
path "nowhere||lib"
input second.cmd
path "nowhere|lib\"
input second.cmd
path
