// The help window: the help's pages (model/help_book.h) in a text browser
// of its own, with Back, Forward and Contents. Links between pages are
// "help:/page#place" addresses that the browser loads from the model.
#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <string>
#include <string_view>

class QPushButton;

class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows the page at the place; over a modal dialog the window is modal
    // itself, so that it can be used while the dialog waits.
    void open(std::string_view page, std::string_view anchor);
    HelpBrowser* browser() const { return browser_; }
    // The page and place shown now.
    std::string page() const;
    std::string anchor() const;

protected:
    // Escape closes the window, as it closes a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow(const QUrl& url);

    HelpBrowser* browser_;
    QPushButton* back_;
    QPushButton* forward_;
};
