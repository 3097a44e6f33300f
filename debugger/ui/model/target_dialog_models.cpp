/*
 * Holds the choices behind the RAM address, speed, timer, verify, memory configuration and flash
 * dialogs. Radio rows tie a control number to a field and the value it stands for, so code asks
 * the field and not the buttons. Each constructor turns the caller's data into fields, texts and
 * boxes; the const getters and Result turn them back. Refresh derives the visibility of the range
 * controls from the range field.
 */
#include "debugger/ui/model/target_dialog_models.h"

#include <algorithm>

namespace {

constexpr OneFieldDialog one_field_dialogs[] = {
    {"RAMFLASH", "Ram Address", "&Address", 100, 1, 2, FieldFilter::Hex},
    {"SPEED", "Speed", "Clock Speed (KHz)", 236, 1, 2, FieldFilter::Decimal},
    {"TIMER", "Refresh Timing", "Time", 231, 232, 233, FieldFilter::None},
};

// Field numbers for all three radio tables; each model uses only its own few.
enum Fields { SELECT, PHYSICAL, ASCII, UNIT, FORMAT, FLASH_RANGE, FLASH_KIND };

constexpr RadioRow verify_radios[] = {
    {VERIFY_ALL, SELECT, 0}, {VERIFY_SELECT, SELECT, 1}, {VERIFY_PHYSICAL, PHYSICAL, 1}, {VERIFY_PAGED, PHYSICAL, 0},
};

constexpr RadioRow config_radios[] = {
    {CONF_ASCII_ON, ASCII, 1},   {CONF_ASCII_OFF, ASCII, 0}, {CONF_BYTE, UNIT, 1},    {CONF_WORD, UNIT, 2},
    {CONF_LONG, UNIT, 4},        {CONF_BINARY, FORMAT, 1},   {CONF_OCTAL, FORMAT, 2}, {CONF_DECIMAL, FORMAT, 3},
    {CONF_HEXADECIMAL, FORMAT, 4},
};

// Paged is 1 here, while in verify_radios physical is 1, so the two values must not be copied
// across.
constexpr RadioRow flash_radios[] = {
    {FLASH_ALL, FLASH_RANGE, 0}, {FLASH_SELECT, FLASH_RANGE, 1}, {FLASH_PHYSICAL, FLASH_KIND, 0},
    {FLASH_PAGED, FLASH_KIND, 1},
};
constexpr int FLASH_TO_LABEL = 105, FLASH_FROM_LABEL = 107;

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
    State(VERIFY_STATUS).enabled = false;  // shows the progress only
    // SELECT was just set to 0, so this hides From and To at the start.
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
    // Only 1, 2 and 4 have a radio: a unit size of 3 becomes 2, and a format of 7 becomes 4 on the
    // next line.
    SetField(UNIT, config.unitSize == 1 || config.unitSize == 4 ? config.unitSize : 2);
    SetField(FORMAT, config.format >= 1 && config.format <= 4 ? config.format : 4);
}

MemoryViewConfig RealTimeConfigModel::Config() const
{
    return MemoryViewConfig{Field(ASCII), Field(UNIT), Field(FORMAT)};
}

// The layout is kept by reference and read again in SetList, so it must outlive the model.
FlashModel::FlashModel(const FlashDialogLayout& layout, const FlashDialogState& opened)
    : ControlDialog(flash_radios), layout_(layout)
{
    SetText(FLASH_FILE, opened.file);
    SetText(FLASH_FROM, opened.from);
    SetText(FLASH_TO, opened.to);
    SetField(FLASH_RANGE, opened.select ? 1 : 0);
    SetField(FLASH_KIND, opened.paged ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
        // A null label means the resource lacks that box: with DJ64FLASH only erase[0] is taken
        // over and the flags 1 to 3 are dropped.
        if (layout.erase[i] != nullptr)
            SetBox(FLASH_ERASE_BOX + i, opened.erase[static_cast<size_t>(i)]);
        if (layout.protect[i] != nullptr)
            SetBox(FLASH_PROTECT_BOX + i, opened.protect[static_cast<size_t>(i)]);
        if (i < layout.protectionBlocks) {
            low_[i] = std::max(0, opened.low[static_cast<size_t>(i)]);
            high_[i] = std::max(0, opened.high[static_cast<size_t>(i)]);
        }
    }
    State(FLASH_STATUS).enabled = false;  // shows the progress only
    Refresh();
}

void FlashModel::SetList(int control, int index)
{
    // The two number ranges are told apart by the first high list: 156 gives the high list of
    // block 1, 152 the low list of block 2. A control of 154 gives block 4, which is refused
    // below.
    const bool high = control >= FLASH_HIGH_LIST;
    const int block = control - (high ? FLASH_HIGH_LIST : FLASH_LOW_LIST);
    if (block < 0 || block >= layout_.protectionBlocks || block >= 4)
        return;
    (high ? high_ : low_)[block] = std::max(0, index);
}

void FlashModel::Refresh()
{
    for (int id : {FLASH_FROM, FLASH_TO, FLASH_FROM_LABEL, FLASH_TO_LABEL})
        State(id).shown = Field(FLASH_RANGE) == 1;
}

FlashDialogState FlashModel::Result() const
{
    FlashDialogState s;
    s.file = Text(FLASH_FILE);
    s.select = Field(FLASH_RANGE) == 1;
    s.from = Text(FLASH_FROM);
    s.to = Text(FLASH_TO);
    s.paged = Field(FLASH_KIND) == 1;
    for (size_t i = 0; i < 4; ++i) {
        s.erase[i] = Box(FLASH_ERASE_BOX + static_cast<int>(i));
        s.protect[i] = Box(FLASH_PROTECT_BOX + static_cast<int>(i));
        // Blocks from protectionBlocks on still hold their initial 0, since neither the
        // constructor nor SetList writes them.
        s.low[i] = low_[i];
        s.high[i] = high_[i];
    }
    return s;
}
