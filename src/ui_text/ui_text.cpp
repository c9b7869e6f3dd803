#include "ui_text/ui_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace varnot {

namespace {

const char* const kContext = "varnot";
const QString kEnglishFile = QStringLiteral(":/i18n/varnot_en.qm");

// Qt's own texts (the buttons of a message box, the titles and labels of a file dialog) in the
// language of the console, from the Qt translations the system keeps.
QTranslator& qtOwnTexts() {
    static QTranslator t;
    return t;
}

void translateQtOwnTexts(UiLanguage language) {
    QTranslator& t = qtOwnTexts();
    QCoreApplication::removeTranslator(&t);
    const QString file =
        language == UiLanguage::English ? QStringLiteral("qtbase_en") : QStringLiteral("qtbase_zh_CN");
    if (t.load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&t);
    else
        qWarning("Qt's own texts stay as they are: %s is not among Qt's translations", qPrintable(file));
}

// The English translation of the process while English is its language.
std::unique_ptr<QTranslator>& english() {
    static std::unique_ptr<QTranslator> e;
    return e;
}

// The language of this thread (ThreadUiLanguage): -1 none, else a UiLanguage.
thread_local int threadLanguage = -1;

// The English texts of threads that ask for them: a translator of their own, not installed in the
// application, so the process's language stays as it is. Read-only once made.
const QTranslator& sharedEnglish() {
    static const std::unique_ptr<QTranslator> e = [] {
        auto t = std::make_unique<QTranslator>();
        // Without it every text stays Chinese, as setUiLanguage leaves them when it fails.
        if (!t->load(kEnglishFile)) qWarning("the English translation cannot be loaded");
        return t;
    }();
    return *e;
}

QString translated(const QTranslator& translator, const QString& text) {
    const QString t = translator.translate(kContext, text.toUtf8().constData());
    return t.isEmpty() ? text : t;
}

}  // namespace

bool hasCjk(const QString& text) {
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

UiLanguage chooseUiLanguage(const QString& option, const QLocale& system) {
    if (!option.isEmpty())
        return option.trimmed().toLower().startsWith(QStringLiteral("en")) ? UiLanguage::English
                                                                           : UiLanguage::Chinese;
    return system.language() == QLocale::English ? UiLanguage::English : UiLanguage::Chinese;
}

UiLanguage uiLanguage() {
    return english() ? UiLanguage::English : UiLanguage::Chinese;
}

bool setUiLanguage(UiLanguage language) {
    translateQtOwnTexts(language);
    std::unique_ptr<QTranslator>& e = english();
    if (e) {
        QCoreApplication::removeTranslator(e.get());
        e.reset();
    }
    if (language == UiLanguage::Chinese) return true;
    auto next = std::make_unique<QTranslator>();
    if (!next->load(kEnglishFile)) return false;
    QCoreApplication::installTranslator(next.get());
    e = std::move(next);
    return true;
}

ThreadUiLanguage::ThreadUiLanguage(UiLanguage language) : previous_(threadLanguage) {
    threadLanguage = int(language);
}

ThreadUiLanguage::~ThreadUiLanguage() { threadLanguage = previous_; }

QString uiText(const QString& text) {
    // Every text of the translation holds a Chinese character; nothing else is looked up.
    if (!hasCjk(text)) return text;
    if (threadLanguage >= 0)
        return threadLanguage == int(UiLanguage::English) ? translated(sharedEnglish(), text) : text;
    const std::unique_ptr<QTranslator>& e = english();
    return e ? translated(*e, text) : text;
}

QString uiText(const char* text) { return uiText(QString::fromUtf8(text)); }

}  // namespace varnot
