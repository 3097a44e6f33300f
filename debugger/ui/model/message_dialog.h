// The message dialog ("CLRMESS", "CLRMESSMORE"): its text codes, its size
// and the places of its buttons and text; and `MyMultMessShow`, which joins
// text pieces and runs it through the window layer.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

constexpr int MESSAGE_OK = 500;
constexpr int MESSAGE_MORE = 502;

// A piece of one line drawn in one colour: the display colour table's
// entry, or -1 for the dialog's own text colour (before any colour code).
struct MessageRun {
    int colourEntry = -1;
    std::string text;
};
using MessageLine = std::vector<MessageRun>;

// The display colour table's entry of a colour code's index: index + 2.
// An index whose entry would lie outside the table's 19 entries counts
// as 1.
int MessageColourEntry(unsigned char index);

// The lines of a text: a line feed starts a line; byte 1 and the next byte
// select a colour; bytes 19 to 22 are skipped with the byte after them;
// every other byte is drawn.
std::vector<MessageLine> ParseMessageText(std::string_view text);
// The line's drawn characters (the codes left out).
std::string MessageLineText(const MessageLine& line);

// What the layout needs of the display and of the resource.
struct MessageMetrics {
    std::vector<int> lineWidths;  // each line's drawn characters
    int lineHeight = 0;
    int frameWidth = 0;           // the window frame's width (system metric)
    int iconWidth = 0;
    int resourceWidth = 0, resourceHeight = 0;
    int buttonWidth = 0;
    int buttonY = 0;              // the "&OK" button's y in the resource
};
struct MessageLayout {
    int width = 0, height = 0;
    int okX = 0, moreX = 0, buttonY = 0;
    int textX = 0;                // from the client width (below)
    int textY = 30;
};
MessageLayout LayoutMessageDialog(const MessageMetrics& m, bool icon, bool twoButtons);
// The x of the text in a client area of that width.
int MessageTextX(int clientWidth, int widestLine, int iconWidth, bool icon);

// The window layer's dialog: 0 for "&OK", 1 for "&More" or a close.
using MessageDialogRunner =
    std::function<int(bool icon, bool twoButtons, std::string_view caption, std::string_view text)>;
void SetMessageDialogRunner(MessageDialogRunner runner);

// Runs the dialog on a text already joined (without a runner: 0).
int RunMessageDialog(bool icon, bool twoButtons, std::string_view caption, std::string_view text);
// The pieces joined, then the dialog.
int MyMultMessShow(bool icon, bool twoButtons, std::string_view caption,
                   std::initializer_list<std::string_view> pieces);
