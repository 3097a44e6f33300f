// Printing: `KivPrintFile` prints the lines a line source hands out, page
// by page, on the printer the user chose; `SourceViewPrintLine` is the line
// source of a source view (its lines without colour markers or codes).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct SourceView;

// A printer as the print loop uses it; the window layer's is a page device.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    // False when the document cannot be started.
    virtual bool BeginDocument(std::string_view name) = 0;
    // The printable height and the font's line height (height and external
    // leading), in device pixels.
    virtual int PageHeight() = 0;
    virtual int LineHeight() = 0;
    virtual bool StartPage() = 0;
    // A line at x 0, y the bottom of its row; tabs every 4 widest characters.
    virtual void DrawLine(int y, std::string_view text) = 0;
    // False when the page could not be ended.
    virtual bool EndPage() = 0;
    virtual void EndDocument() = 0;
    virtual void AbortDocument() = 0;
    // The abort dialog: shown while printing; true once Cancel was pressed.
    virtual void ShowAbortDialog(std::string_view /*text*/) {}
    virtual void CloseAbortDialog() {}
    virtual bool AbortRequested() { return false; }
};

// The next line (the first call with `first` true), or null at the end.
using PrintLineSource = std::function<const char*(bool first)>;

// Lines on a page of that height.
int LinesPerPage(int pageHeight, int lineHeight);
// 0 when the print dialog was cancelled, else 1 once the print is over
// (a failed or cancelled print is reported as an error).
int KivPrintFile(std::string_view text, const PrintLineSource& source);
// The same on a given device.
int PrintOnDevice(PrintDevice& device, std::string_view text, const PrintLineSource& source);

// A line of a view as printed: at most this many bytes (longer lines are cut).
constexpr size_t PRINT_LINE_SIZE = 520;
std::string StripPrintLine(std::string_view line);
// The line source over a view.
PrintLineSource SourceViewLines(const SourceView& view);
// Command 121 of a source view.
int PrintSourceView(const SourceView& view);
