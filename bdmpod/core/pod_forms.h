// The small forms of the pod library, each a model of its controls
// (forms.h): the advanced options (the CLKSW bit and the resynchronisation
// after a hardware reset), the parallel-port addresses the user gives for
// LPT1 to LPT5, the IP addresses of Ethernet pods and the network card to
// use, and the power-cycle prompt.
#pragma once

#include <cstdint>
#include <string>

#include "bdmpod/core/forms.h"

namespace bdmpod {

class AdvancedOptionsForm_ : public FormModel {
public:
    enum Control : int32_t { clkswBit_checkbox, resyncOnCopReset_checkbox, OK_button, Cancel_Button, Default_Button,
                             kControls };
    AdvancedOptionsForm_();
    void Show() override;

protected:
    void OnClick(int32_t id) override;
};

class LptAddressForm_ : public FormModel {
public:
    // Per port n (0 for LPT1) the controls from Port(n): its group, label,
    // the two radio buttons and the address field.
    enum Control : int32_t { Memo, kFirstPort, BitBtn2 = kFirstPort + 25, BitBtn1, kControls };
    enum PortControl : int32_t { Group, Label, Disabled, UseAddress, Address, kPerPort };
    static constexpr int32_t Port(int32_t n, PortControl c) { return kFirstPort + n * kPerPort + c; }
    LptAddressForm_();
    void Show() override;

protected:
    void OnClick(int32_t id) override;
    void OnChange(int32_t id) override;
};

class IpAddressForm_ : public FormModel {
public:
    enum Control : int32_t {
        Memo,
        AddGroup,
        IPOvcPictureField,
        AddIPButton,
        RemoveGroup,
        IPComboBox,
        RemoveIPButton,
        CardGroup,
        NetworkCardPictureField1,
        Button2,
        IPOkButton,
        kControls
    };
    IpAddressForm_();
    void Show() override;

protected:
    void OnClick(int32_t id) override;
};

class PowerCycleForm_ : public FormModel {
public:
    enum Control : int32_t { Message, PowerDownPicture, PowerUpPicture, PowerCyclePicture, Button1, kControls };
    PowerCycleForm_();

protected:
    void OnClick(int32_t id) override;
};

AdvancedOptionsForm_& AdvancedOptionsForm();
LptAddressForm_& LptAddressForm();
IpAddressForm_& IpAddressForm();
PowerCycleForm_& PowerCycleForm();

// An IP address as the forms take it: four decimal words of 0 to 255
// joined by "." (the text trimmed).
bool ValidIpAddress(const std::string& text);

}  // namespace bdmpod
