// The simulated pods a program offers when no test builds its own: read
// from a text of "key=value" settings separated by ';' (the pod library
// takes it from the environment variable VT_SIMPOD). Keys:
//   pods=N          number of simulated USB pods (default 1; 0 for none)
//   parallel=N      parallel pods at 0x378, 0x278, 0x3BC (default 0, at most 3)
//   pci=N           PCI cards 1 to N (default 0, at most 6)
//   ftdi=N osbdm=N  FTDI pods and OSBDM boards (default 0, at most 19 each)
//   chip=NAME       hcs12, hcs12x or a chip model (sim/sim_models.h: DB128, TK144 ...)
//   firmware=M.mm   USB and FTDI pod firmware version (default 5.10; parallel
//                   pods and PCI cards run 3.20)
//   model=TEXT      model field of the pod's identity (default "USB-HB-12 Rev C")
//   serial=TEXT     serial number (default SIM00001; the n-th pod gets n as its last digit)
//   product=N       USB product id (default 1)
//   secured=0|1     the chip is secured (every pod's chip, as the keys below)
//   osc=HZ bus=HZ   oscillator and bus clocks of the chip
//   measures=0|1    the pod answers the clock measurement
//   image=PATH      a program (linked file, S-records or binary) loaded into the chip
#pragma once

#include <string>
#include <string_view>

#include "sim/pod/pod_rack.h"

// Adds the pods the text describes to the rack; false with a message on a
// setting it does not know or a program that does not load.
bool configure_sim_pods(SimPodRack& rack, std::string_view text, std::string& error);
// Whether the text names the chip (a "chip=" setting).
bool SimPodsNameChip(std::string_view text);
