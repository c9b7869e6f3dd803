// Stored texts on their way into a page, a drawing or a table: every text the store holds
// (serials, grades, line and IQ numbers) is written through one of these, never as it is.
#pragma once

#include <QByteArray>
#include <QString>

namespace varnot::web {

// For HTML and SVG text and attribute values (always quoted with "): & < > " ' written as
// references; what is no text (a NUL, an unpaired surrogate, other control characters but tab
// and line breaks) becomes U+FFFD, so no byte the page did not mean reaches the browser.
QString escaped(const QString& text);

// A value in a URL's query: percent-encoded whole (every reserved character).
QString queryValue(const QString& text);

// A stored text as a CSV cell: a text a spreadsheet would take for a formula (one that starts
// with =, +, -, @, a tab or CR) gets a leading apostrophe. The quoting is the console's CSV
// writer's (csvBytes).
QString csvText(const QString& text);

// UTF-8 of a page; what is no text written as U+FFFD.
QByteArray utf8(const QString& text);

}  // namespace varnot::web
