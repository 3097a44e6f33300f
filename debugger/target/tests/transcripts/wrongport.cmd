* Port 3 of two USB pods: port 1 is opened.
regs
