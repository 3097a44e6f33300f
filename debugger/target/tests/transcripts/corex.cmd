* With the settings' DP256 the simulated pod has the plain HCS12 behind
* it: an HCS12X program is said to be built for another core, and the
* batch's answer No ends the load.
load engine.h12
