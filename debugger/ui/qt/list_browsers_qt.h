// The file, function and symbol lists in the frame's list windows: a list
// window (LISTWIN, hosted with "Save" and "Print" for the file and function
// lists) over the list's marked text, its links hit-tested and carried out
// by the list model.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "debugger/ui/model/list_browsers.h"
#include "debugger/ui/qt/list_windows_qt.h"

class QtFrameUi;

class BrowserListWidget : public ListWindowWidget {
public:
    BrowserListWidget(ListWindow& list, QWidget* parent = nullptr);
    // The list's text as the window holds it.
    std::string text() const;
    // The list value: what Save and Print write (files, functions, none).
    ListKind kind() const { return list().listValue; }
    // The bar's commands (118 "Save", 121 "Print").
    void command(int id);
    // A click on the link of that row (0-based), as a double-click on it does.
    void clickLink(size_t row, const std::string& link, int keyFlags);

    struct Link {
        size_t row, first, end;  // text columns [first, end)
        std::string text;        // kind letter + text
    };
    const std::vector<Link>& links() const;
    const Link* linkAt(const QPoint& at) const;
    int lineHeight() const;
    int charWidth() const;

private:
    mutable std::vector<Link> links_;
};

class QtListBrowsers : public ListBrowsersUi {
public:
    bool OpenListWindow(std::string_view title, std::string text, ListKind kind, std::string_view file) override;
    // The list window opened last (for the tests).
    BrowserListWidget* last() const { return last_; }

private:
    QPointer<BrowserListWidget> last_;
};

// The list windows open in the frame's MDI client (null: none); the list
// windows' actions (links, Save, Print, the symbol popup) are the lists'.
void InstallListBrowsers(QtFrameUi* frame);
QtListBrowsers& TheQtListBrowsers();
