* The record file logs every text given to docmd, then replays.
record rec.log
x 1; x 2
;comment line
nosuch
record again.log
record
input rec.log
