#include "debugger/ui/model/target_dialog_models.h"

namespace {

constexpr OneFieldDialog one_field_dialogs[] = {
    {"RAMFLASH", "Ram Address", "&Address", 100, 1, 2, FieldFilter::Hex},
    {"SPEED", "Speed", "Clock Speed (KHz)", 236, 1, 2, FieldFilter::Decimal},
    {"TIMER", "Refresh Timing", "Time", 231, 232, 233, FieldFilter::None},
};

enum Fields { SELECT, PHYSICAL, ASCII, UNIT, FORMAT };

constexpr RadioRow verify_radios[] = {
    {VERIFY_ALL, SELECT, 0}, {VERIFY_SELECT, SELECT, 1}, {VERIFY_PHYSICAL, PHYSICAL, 1}, {VERIFY_PAGED, PHYSICAL, 0},
};

constexpr RadioRow config_radios[] = {
    {CONF_ASCII_ON, ASCII, 1},   {CONF_ASCII_OFF, ASCII, 0}, {CONF_BYTE, UNIT, 1},    {CONF_WORD, UNIT, 2},
    {CONF_LONG, UNIT, 4},        {CONF_BINARY, FORMAT, 1},   {CONF_OCTAL, FORMAT, 2}, {CONF_DECIMAL, FORMAT, 3},
    {CONF_HEXADECIMAL, FORMAT, 4},
};

}  // namespace

const OneFieldDialog* FindOneFieldDialog(std::string_view resource)
{
    for (const OneFieldDialog& d : one_field_dialogs)
        if (resource == d.resource)
            return &d;
    return nullptr;
}

VerifyModel::VerifyModel(std::string file, bool physical) : ControlDialog(verify_radios)
{
    SetField(SELECT, 0);
    SetField(PHYSICAL, physical ? 1 : 0);
    SetText(VERIFY_FILE, std::move(file));
    Refresh();
}

bool VerifyModel::Select() const { return Field(SELECT) == 1; }
bool VerifyModel::Physical() const { return Field(PHYSICAL) == 1; }

void VerifyModel::Refresh()
{
    for (int id : {VERIFY_FROM, VERIFY_TO, VERIFY_FROM_LABEL, VERIFY_TO_LABEL})
        State(id).shown = Select();
}

RealTimeConfigModel::RealTimeConfigModel(std::string address, const MemoryViewConfig& config)
    : ControlDialog(config_radios)
{
    SetText(CONF_ADDRESS, std::move(address));
    SetField(ASCII, config.ascii == 0 ? 0 : 1);
    SetField(UNIT, config.unitSize == 1 || config.unitSize == 4 ? config.unitSize : 2);
    SetField(FORMAT, config.format >= 1 && config.format <= 4 ? config.format : 4);
}

MemoryViewConfig RealTimeConfigModel::Config() const
{
    return MemoryViewConfig{Field(ASCII), Field(UNIT), Field(FORMAT)};
}
