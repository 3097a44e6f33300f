// The simulated pods a program offers when no test builds its own: read
// from a text of "key=value" settings separated by ';' (the pod library
// takes it from the environment variable VT_SIMPOD). Keys:
//   pods=N          number of simulated USB pods (default 1; 0 for none)
//   chip=hcs12|hcs12x
//   firmware=M.mm   pod firmware version (default 5.10)
//   model=TEXT      model field of the pod's identity (default "USB-HB-12 Rev C")
//   serial=TEXT     serial number (default SIM00001; the n-th pod gets n as its last digit)
//   product=N       USB product id (default 1)
//   secured=0|1     the chip is secured
//   osc=HZ bus=HZ   oscillator and bus clocks of the chip
//   measures=0|1    the pod answers the clock measurement
//   image=PATH      a program (linked file, S-records or binary) loaded into the chip
#pragma once

#include <string>
#include <string_view>

#include "sim/pod/usb_pod.h"

// Adds the pods the text describes to the rack; false with a message on a
// setting it does not know or a program that does not load.
bool configure_sim_pods(SimPodRack& rack, std::string_view text, std::string& error);
