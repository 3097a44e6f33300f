// The list windows of the Qt layer (host class LISTHOST): the file,
// function and symbol lists with their links.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include <string>
#include <vector>

#include "debugger/ui/model/list_browsers.h"

class QtFrameUi;

class BrowserListWidget : public QAbstractScrollArea {
public:
    BrowserListWidget(std::string text, ListKind kind, QWidget* parent = nullptr);
    void setText(std::string text);
    std::string text() const;
    ListKind kind() const { return kind_; }
    // The bar's commands (118 "Save").
    void command(int id);
    // A click on the link of that row (what a mouse click on it does).
    void clickLink(size_t row, const std::string& link, int keyFlags);

    struct Link {
        size_t row, first, end;  // text columns [first, end)
        std::string text;        // kind letter + text
    };
    const std::vector<Link>& links() const { return links_; }
    const Link* linkAt(const QPoint& at) const;
    int lineHeight() const { return lineHeight_; }
    int charWidth() const { return charWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layout();

    std::vector<std::string> lines_;
    std::vector<Link> links_;
    ListKind kind_;
    int lineHeight_ = 16, charWidth_ = 8;
};

class QtListBrowsers : public ListBrowsersUi {
public:
    bool OpenListWindow(std::string_view title, std::string text, ListKind kind, std::string_view file) override;
    // The list window opened last (for the tests).
    BrowserListWidget* last() const { return last_; }

private:
    QPointer<BrowserListWidget> last_;
};

// The list windows open in the frame's MDI client (null: none).
void InstallListBrowsers(QtFrameUi* frame);
QtListBrowsers& TheQtListBrowsers();
