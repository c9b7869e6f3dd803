/*
 * Builds the help window: a top-level window filled by a text browser that shows the operator
 * guide in the console's language.
 */
#include "window/help_window.h"

#include "ui_text/ui_text.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace varnot {

// Any language other than English falls back to the Chinese guide.
const char* helpDocument() { return uiLanguage() == UiLanguage::English ? kHelpDocumentEnglish : kHelpDocument; }

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("帮助"));
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpText"));
    // External links are not handed to the system's browser.
    browser_->setOpenExternalLinks(false);
    browser_->setSource(QUrl(QString::fromLatin1(helpDocument())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(720, 640);
}

}  // namespace varnot
