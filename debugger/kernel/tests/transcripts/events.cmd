* Events: numbers, listings, updates, options, errors, and write then
* input of every event with its count.
load stepping.h12
break
break main():17, main():18
watch /C:2 main():20 {eval i; eval total}
del 2
break main():22
break /C:4 main():22 {eval i}
break /i main():23
break /E square()
break @0x4000
dbreak /t:w changed
dwatch /C:3 total
watch changed
break
watch
dbreak
break /S *
break /A 1, 4
break
* Errors create nothing.
break main():99
break nofile.c:3
break nothing()
break main():16
break nothing
break (3 + 4)
break /C main()
break /q main()
break /A x
break main() {eval i
del 9
del main():21, @0x4321
dbreak nothing
deact nothing()
activ
* Written as commands, read back: the same events.
write /E events.out
del *
del *
input events.out
break
watch
* Activation: functions on the stack stay active.
go main():19
deact *
activ *
del /m *
monit /x total, count
del /m total, nothing, count
write /M monitors.out
