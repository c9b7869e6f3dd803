/*
 * Turns stored text into HTML-safe text, percent-encoded query values, spreadsheet-safe CSV cells
 * and UTF-8 bytes. It works on UTF-16 code units: a high surrogate followed by a low one is kept
 * as one pair, and a lone surrogate becomes U+FFFD.
 */
#include "web/web_escape.h"

#include <QUrl>

#include <algorithm>

namespace varnot::web {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// True for U+0000 to U+001F other than tab, LF and CR (NUL included), and for DEL.
bool controlOtherThanBlank(char16_t c) {
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0x7F;
}

}  // namespace

QString escaped(const QString& text) {
    QString out;
    // An eighth more room covers the usual entities; an example is "<a>" becoming "&lt;a&gt;".
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair is copied before the isSurrogate test below, which would otherwise replace
        // both halves.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || controlOtherThanBlank(c.unicode())) {
            out += QChar(kReplacement);
            continue;
        }
        switch (c.unicode()) {
            case u'&': out += QStringLiteral("&amp;"); break;
            case u'<': out += QStringLiteral("&lt;"); break;
            case u'>': out += QStringLiteral("&gt;"); break;
            case u'"': out += QStringLiteral("&quot;"); break;
            case u'\'': out += QStringLiteral("&#39;"); break;
            default: out += c;
        }
    }
    return out;
}

QString queryValue(const QString& text) {
    // Nothing is excluded, so only A-Z, a-z, 0-9 and "-._~" stay as they are: "a&b c" becomes
    // "a%26b%20c". The output is ASCII, so Latin-1 decoding keeps it exact.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString csvText(const QString& text) {
    QString t = text;
    // Only the first character counts: "-5" becomes "'-5", while "5-" and "" stay as they are.
    if (!t.isEmpty() && QStringView(u"=+-@\t\r").contains(t.front())) t.prepend(u'\'');
    return t;
}

QByteArray utf8(const QString& text) {
    // Written as it is unless it holds what is no text (then copied and mended).
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate() || c.isNull(); })) return text.toUtf8();
    QString clean = text;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        if (clean[i].isHighSurrogate() && i + 1 < clean.size() && clean[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (clean[i].isSurrogate() || clean[i].isNull()) clean[i] = QChar(kReplacement);
    }
    return clean.toUtf8();
}

}  // namespace varnot::web
