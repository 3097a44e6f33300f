// Which pod the open port holds, as the command layers tell them apart.
#pragma once

#include "bdmpod/core/ports.h"
#include "bdmpod/core/usb_port.h"

namespace bdmpod {

inline bool ParallelLink() { return LinkProtocol == LINK_PARALLEL; }
inline bool UsbBdmLink() { return LinkProtocol == LINK_USB; }
inline bool ProgrammerPod() { return LinkProtocol == LINK_PROGRAMMER; }
inline bool OsbdmPod() { return UsbBdmLink() && UsbDriverKind == USB_OSBDM; }
inline bool FtdiPod() { return UsbBdmLink() && UsbDriverKind == USB_FTDI; }
inline bool UsbKitPod() { return UsbBdmLink() && UsbDriverKind == USB_KIT; }
inline bool FullSpeedKitPod() { return UsbKitPod() && UsbPodVariant == 1; }
inline bool FxKitPod() { return UsbKitPod() && UsbPodVariant == 2; }

}  // namespace bdmpod
