/*
 * Prints text line by line on an abstract page device. KivPrintFile obtains the device and
 * PrintOnDevice runs the job, pulling texts from a line source, splitting them into rows and
 * opening and closing pages as rows arrive. SourceViewLines supplies such a source for a source
 * view, passing each line through StripPrintLine.
 */
#include "debugger/ui/model/printing.h"

#include <memory>

#include "debugger/kernel/messages.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_view.h"

int LinesPerPage(int pageHeight, int lineHeight) { return lineHeight > 0 ? pageHeight / lineHeight : 0; }

// If the document cannot be started it returns 1 at once, before the abort dialog is shown or the
// main window disabled, so there is nothing to undo.
int PrintOnDevice(PrintDevice& device, std::string_view text, const PrintLineSource& source)
{
    if (!device.BeginDocument(" Printing " + std::string(text)))
        return 1;
    device.ShowAbortDialog(text.empty() ? std::string_view("MF") : text);
    Ui().EnableMainWindow(false);
    const int line_height = device.LineHeight();
    // At least one row per page: with 0 the test for a full page would never match, since on_page
    // is already 1 when it is made.
    const int per_page = std::max(1, LinesPerPage(device.PageHeight(), line_height));
    bool failed = false, page_open = false;
    int on_page = 0;
    // A line source may hand out several rows at once (the events list's
    // heading): each line feed inside a text starts a row of its own.
    std::string_view rows;
    const char* line = source(true);
    if (line != nullptr)
        rows = line;
    std::string row;
    while (line != nullptr) {
        // "a\nb\n" gives the rows "a" and "b": after "a" real text remains, but after "b" only
        // line ends do, so the next text is fetched instead of printing an empty row.
        const size_t feed = rows.find('\n');
        if (feed == std::string_view::npos || rows.find_first_not_of("\r\n", feed) == std::string_view::npos) {
            // The last row of the text (its line end left out); the next
            // text (the source may reuse the buffer of this one).
            row = rows;
            line = source(false);
            rows = line != nullptr ? std::string_view(line) : std::string_view();
        } else {
            row = rows.substr(0, feed);
            rows.remove_prefix(feed + 1);
        }
        // A page is opened only when a row is waiting, so an empty source prints no page and a
        // full last page is not followed by a blank one.
        if (!page_open) {
            if (!device.StartPage()) {
                failed = true;
                break;
            }
            page_open = true;
            on_page = 0;
        }
        std::string_view l = row;
        for (int k = 0; k < 2 && !l.empty() && (l.back() == '\n' || l.back() == '\r'); ++k)
            l.remove_suffix(1);
        // Counted before drawing because y is the row's bottom: with a line height of 48 the first
        // row is drawn at 48. An empty row takes its space but is not drawn.
        ++on_page;
        if (!l.empty())
            device.DrawLine(on_page * line_height, l);
        // page_open is cleared before EndPage so that the code after the loop does not end the
        // same page twice. Inside the loop, Cancel is noticed only here, at the end of a full
        // page.
        if (on_page == per_page) {
            page_open = false;
            if (!device.EndPage() || device.AbortRequested()) {
                failed = true;
                break;
            }
        }
    }
    if (page_open && !failed && !device.EndPage())
        failed = true;
    if (failed || device.AbortRequested()) {
        device.AbortDocument();
        PrintError({"Error while Printing, Print Cancelled"});
    } else {
        device.EndDocument();
    }
    Ui().EnableMainWindow(true);
    device.CloseAbortDialog();
    return 1;
}

int KivPrintFile(std::string_view text, const PrintLineSource& source)
{
    std::unique_ptr<PrintDevice> device = ViewsUi().ChoosePrinter();
    if (!device)
        return 0;
    return PrintOnDevice(*device, text, source);
}

// Bytes 0x01 and 0x15 are dropped together with the byte after them, 0x0E, 0x0F and 0x1A alone:
// 'a', 0x01, '5', 'b' becomes "ab". The limit counts kept bytes, at most 519.
std::string StripPrintLine(std::string_view line)
{
    std::string out;
    for (size_t i = 0; i < line.size() && out.size() < PRINT_LINE_SIZE - 1; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0x01 || c == 0x15)
            ++i;
        else if (c != 0x0E && c != 0x0F && c != 0x1A)
            out += static_cast<char>(c);
    }
    return out;
}

// The view is held by reference and must outlive the source. Counter and line buffer are shared so
// that copies of the function object continue the same run; a returned pointer holds only until
// the next call.
PrintLineSource SourceViewLines(const SourceView& view)
{
    auto counter = std::make_shared<int>(0);
    auto line = std::make_shared<std::string>();
    return [&view, counter, line](bool first) -> const char* {
        if (first)
            *counter = 0;
        if (*counter >= view.lineCount || !view.text)
            return nullptr;
        ++*counter;
        *line = StripPrintLine(LineBytes(view, *counter));
        return line->c_str();
    };
}

int PrintSourceView(const SourceView& view) { return KivPrintFile("Source File", SourceViewLines(view)); }
