// The message dialog's text codes and layout.
#include "debugger/ui/model/message_dialog.h"

#include <algorithm>

#include "debugger/ui/model/display_settings.h"

namespace {
MessageDialogRunner message_runner;
}

// The table has 19 entries, so index 16 gives entry 18, the last one, while index 17 would give 19
// and falls back to entry 3, the same as index 1.
int MessageColourEntry(unsigned char index)
{
    int entry = index + 2;
    if (entry >= COLOUR_TABLE_SIZE)
        entry = 1 + 2;
    return entry;
}

std::vector<MessageLine> ParseMessageText(std::string_view text)
{
    std::vector<MessageLine> lines(1);
    // Declared outside the loop, so a chosen colour carries on over line feeds until the next
    // colour code.
    int colour = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        if (c == 1) {
            // A colour byte that ends the text has no index after it; the bounds test drops it and
            // the loop then ends.
            if (++i < text.size())
                colour = MessageColourEntry(static_cast<unsigned char>(text[i]));
            continue;
        }
        if (c >= 19 && c <= 22) {
            // The byte after the code is swallowed whatever it is, so a line feed there starts no
            // new line.
            ++i;
            continue;
        }
        MessageLine& line = lines.back();
        // Runs are opened by a drawn character, not by the colour code, so two codes in a row
        // leave no empty run behind.
        if (line.empty() || line.back().colourEntry != colour)
            line.push_back({colour, {}});
        line.back().text += static_cast<char>(c);
    }
    return lines;
}

std::string MessageLineText(const MessageLine& line)
{
    std::string text;
    for (const MessageRun& run : line)
        text += run.text;
    return text;
}

MessageLayout LayoutMessageDialog(const MessageMetrics& m, bool icon, bool twoButtons)
{
    const int widest = m.lineWidths.empty() ? 0 : *std::max_element(m.lineWidths.begin(), m.lineWidths.end());
    // The resource height already holds one line, so n lines add n - 1 line heights to the dialog
    // and move the buttons down by as much.
    const int feeds = m.lineWidths.empty() ? 0 : static_cast<int>(m.lineWidths.size()) - 1;
    MessageLayout l;
    l.width = widest + 2 * m.frameWidth + 40 + (icon ? m.iconWidth + 20 : 0);
    l.width = std::max(l.width, m.resourceWidth);
    l.height = m.resourceHeight + feeds * m.lineHeight;
    l.buttonY = m.buttonY + feeds * m.lineHeight;
    if (twoButtons) {
        // The free width is shared as three equal gaps, then both buttons move 5 to the left. With
        // width 400 and buttons of 80 the gaps are 80, which puts OK at 75 and More at 200 + 40 -
        // 5 = 235.
        l.okX = (l.width - 2 * m.buttonWidth) / 3 - 5;
        l.moreX = l.width / 2 + (l.width - 2 * m.buttonWidth) / 6 - 5;
    } else {
        l.okX = (l.width - m.buttonWidth) / 2 - 5;
    }
    // Computed last because the width may have been raised to the resource's, and the text is
    // centred in the final width.
    l.textX = MessageTextX(l.width, widest, m.iconWidth, icon);
    return l;
}

int MessageTextX(int clientWidth, int widestLine, int iconWidth, bool icon)
{
    if (icon)
        return (clientWidth - iconWidth - widestLine - 40) / 2 + iconWidth + 20;
    return (clientWidth - widestLine - 40) / 2 + 20;
}

void SetMessageDialogRunner(MessageDialogRunner runner) { message_runner = std::move(runner); }

int RunMessageDialog(bool icon, bool twoButtons, std::string_view caption, std::string_view text)
{
    if (!message_runner)
        return 0;
    return message_runner(icon, twoButtons, caption, text);
}

int MyMultMessShow(bool icon, bool twoButtons, std::string_view caption,
                   std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (std::string_view piece : pieces)
        text += piece;
    return RunMessageDialog(icon, twoButtons, caption, text);
}
