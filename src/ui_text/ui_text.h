// The language of the console's texts. Every text is written in the code whole, in Chinese, with
// placeholders (%1, %2, ...) where numbers, paths or other texts go in, and shown as written by
// default. In English uiText() looks the whole text up in the compiled-in English translation
// (context "varnot") before its arguments go in:
//
//     uiText(QStringLiteral("第%1路开始%2")).arg(QString::number(ch + 1), uiText(kindName))
//
// A text that is itself an argument (a kind's name, a judgement) is translated on its own first.
// QtCore only: the window walker that puts whole windows into the language is widget_texts.h.
#pragma once

#include <QLocale>
#include <QString>

namespace varnot {

enum class UiLanguage { Chinese, English };

// The language asked for by the --lang option (empty when not given), else by the system locale:
// English for "en" or an English locale, Chinese otherwise.
UiLanguage chooseUiLanguage(const QString& option, const QLocale& system);

// Switches the language of the process; a program chooses it at start-up, before it makes any
// text. English installs the translation; Chinese removes it. False when the translation cannot
// be loaded (the texts stay Chinese). Either way Qt's own texts (message-box buttons, file
// dialogs) follow, from Qt's translations (qtbase_zh_CN or qtbase_en); without them those stay in
// Qt's English, with a warning.
bool setUiLanguage(UiLanguage language);
UiLanguage uiLanguage();

// The language of uiText() on the calling thread while this lives, whatever the process's
// language: a program answering each request in the language it asks for (the web view) sets it
// around each answer. The English translation is loaded once, on first use, and shared by all
// threads.
class ThreadUiLanguage {
public:
    explicit ThreadUiLanguage(UiLanguage language);
    ~ThreadUiLanguage();
    ThreadUiLanguage(const ThreadUiLanguage&) = delete;
    ThreadUiLanguage& operator=(const ThreadUiLanguage&) = delete;

private:
    int previous_;
};

// A whole text of the console in the language of the calling thread (else of the process): the
// translation of the text as the code writes it, placeholders and all. Any other text passes
// unchanged: one translated already, a path, a number, what the operator typed or stored.
QString uiText(const QString& text);
// The same for a text of a table (UTF-8).
QString uiText(const char* text);

// Whether a text holds a Chinese character or full-width punctuation.
bool hasCjk(const QString& text);

}  // namespace varnot
