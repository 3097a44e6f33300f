// The connection manager: the dialog in which the user chooses the debug
// interface, the port and the BDM speed before the library contacts the
// target, as a model of its controls (forms.h). It exists only while a form
// host can show it; its loop in the connection export then runs it until
// the target answers or the user gives up.
#pragma once

#include <cstdint>
#include <string>

#include "bdmpod/core/forms.h"

namespace bdmpod {

class ConnectionDialog : public FormModel {
public:
    enum Control : int32_t {
        error_label,
        PortGroup,
        DebugInterfaceType,
        DebugInterfaceTypeValueLabel,
        PCPort,
        PortValueInterfaceLabel,
        HelpFAQLink,
        Button4,
        Button5,
        scanninglabel,
        demoboardlabel,
        DEMOBOARDLABEL2,
        Cabledetectedlabel,
        Cabledetectedvaluelabel,
        cableflashversionlabel,
        cableflashversionvaluelabel,
        show_connections_button,
        CpuGroup,
        CpuTargetType,
        CpuTargetTypeValueLabel,
        Advanced_Button,
        HC12BDMSpeed,
        HC12_Io_delay_cnt,
        GroupBox3,
        label_io_delay_cnt,
        edit_io_delay_cnt,
        label_pci_delay,
        ComboBox_pci_delay,
        label2_pci_delay,
        swd_checkbox,
        MCU_Freq_radiogroup,
        MCU_Freq_edit,
        ResetGroup,
        reset_delay_checkbox,
        reset_delay_edit,
        reset_delay_units,
        AutoUnsecureCheckBox,
        PowerGroupBox,
        RelayCheckBox,
        PowerOffOnExitCheckbox,
        VoltageLabel,
        VoltageComboBox,
        PowerUpLabel,
        PowerUpOvcNumericField,
        PowerUpMsLabel,
        PowerDownLabel,
        PowerDownOvcNumericField,
        PowerDownMsLabel,
        Button1,
        Button3,
        Button2,
        Show_the_dialog_checkbox,
        TrimGroupBox,
        Error_Label2,
        kControls
    };
    // Modal results of the buttons and the close box.
    static constexpr int32_t kConnect = 1, kClosed = 2, kAbort = 3, kHotsync = 4;

    ConnectionDialog();
    void Show() override;   // FormShow
    void Close() override;  // FormClose
    void Create();          // FormCreate

protected:
    void OnClick(int32_t id) override;
    void OnChange(int32_t id) override;
};

// The one dialog of the library.
ConnectionDialog& ConnectionForm();
// The dialog exists while a form host can show it.
bool ConnectionDialogExists();

// Runs the dialog (see the connection export's loop); the modal result.
int32_t RunConnectionDialog(bool open);
void RefreshPortList();
void ShowPortList();
void BuildSpeedList(int32_t interface_selection, int32_t port);
void UpdateDemoBoardLabels();
void UpdatePowerControls();
// Set when the user cancels: the next run keeps the ports found before.
extern bool KeepEnumeration;

void ResetConnectionDialog();

}  // namespace bdmpod
