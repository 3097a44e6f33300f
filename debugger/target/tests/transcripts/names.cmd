* Names of addresses: the program's symbols and the file-local ones (the
* static object after a 4-byte global, the static function) in listings;
* a listing of a function takes every instruction of its last line.
load shapes.h12
print /A build_message()
print /A add()
print /A twice()
print /A main()
