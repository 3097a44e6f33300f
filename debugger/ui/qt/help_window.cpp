/*
 * Shows help pages in a window whose browser asks the model for its HTML. Pages and places travel
 * as "help:" addresses: help_url builds them, and loadResource, page() and follow() take them
 * apart again by dropping the leading slash. Opening a page sets the browser's source, which loads
 * the text and reports the change, and that report updates the caption. Back and Forward use the
 * browser's own history, whose signals also enable their buttons.
 */
#include "debugger/ui/qt/help_window_qt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "debugger/ui/model/help_book.h"

namespace {

// Page "contents" with anchor "top" becomes help:/contents#top; an empty anchor leaves the
// fragment out altogether. The sizes are passed along because a string_view need not end in a
// null.
QUrl help_url(std::string_view page, std::string_view anchor)
{
    QUrl url;
    url.setScheme("help");
    url.setPath("/" + QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
    if (!anchor.empty())
        url.setFragment(QString::fromUtf8(anchor.data(), static_cast<qsizetype>(anchor.size())));
    return url;
}

}  // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(true);
    setOpenExternalLinks(false);
}

// Only HTML under the help scheme comes from the model; other resource types and schemes go to the
// base class. The fragment plays no part in loading.
QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::HtmlResource && name.scheme() == "help")
        return QString::fromStdString(HelpPageHtml(name.path().mid(1).toStdString()));
    return QTextBrowser::loadResource(type, name);
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("help");
    setWindowTitle("Kiv Help");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    back_ = new QPushButton("&Back", this);
    forward_ = new QPushButton("&Forward", this);
    auto* contents = new QPushButton("&Contents", this);
    for (QPushButton* b : {back_, forward_, contents}) {
        b->setAutoDefault(false);
        // Clicking a button leaves the keyboard focus where it was, so the keys go on scrolling
        // the text.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    }
    bar->addStretch();
    layout->addLayout(bar);
    browser_ = new HelpBrowser(this);
    layout->addWidget(browser_);
    // A new browser has no history; the two signals connected below switch the buttons from then
    // on.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    QObject::connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    QObject::connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    QObject::connect(contents, &QPushButton::clicked, this, [this] { browser_->setSource(help_url("contents", "")); });
    QObject::connect(browser_, &QTextBrowser::backwardAvailable, back_, &QWidget::setEnabled);
    QObject::connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QWidget::setEnabled);
    // (The browser's history, which source() reads, takes the new page only
    // after this signal.)
    QObject::connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) { follow(url); });
    resize(640, 600);
}

std::string HelpWindow::page() const { return browser_->source().path().mid(1).toStdString(); }
std::string HelpWindow::anchor() const { return browser_->source().fragment().toStdString(); }

// The caption names the page and the place shown.
void HelpWindow::follow(const QUrl& url)
{
    const HelpTarget target{url.path().mid(1).toStdString(), url.fragment().toStdString()};
    std::string title = "Kiv Help - " + HelpPageTitle(target.page);
    const std::string section = HelpSectionTitle(target);
    if (!target.anchor.empty() && !section.empty())
        title += ": " + section;
    setWindowTitle(QString::fromStdString(title));
}

void HelpWindow::open(std::string_view page, std::string_view anchor)
{
    // Over a modal dialog the help is modal too (else the dialog's modality
    // would keep it from the keyboard and the mouse); alone it is not.
    const QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal != nullptr && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    // Qt applies a changed modality to a visible window only once it is hidden and shown again;
    // show() below completes this.
    if (isVisible() && windowModality() != wanted)
        hide();
    setWindowModality(wanted);
    const QUrl url = help_url(page, anchor);
    // For the address already shown, scrolling back to the place is enough, with no reload. That
    // branch sets no source, so follow() is called directly afterwards to keep the caption right.
    if (browser_->source() == url)
        browser_->scrollToAnchor(url.fragment());
    else
        browser_->setSource(url);
    follow(url);
    show();
    // show() does nothing for a window already visible, so one lying behind others has to be
    // brought forward and activated separately.
    raise();
    activateWindow();
}

// A plain QWidget, unlike QDialog, has no Escape handling of its own. Other keys go on to the base
// class.
void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
