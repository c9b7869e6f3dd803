// What the storage classes share: a database connection held by one object (for one operation, or
// kept open to a file), and the quoting of names that come from operator text.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <memory>

namespace varnot {

// A table, column or index name in double quotes, with every double quote inside doubled; both
// SQLite and PostgreSQL read it back as exactly the given text. The drivers' own escapeIdentifier
// is not used for names from operator text: it leaves a name alone when it already starts or ends
// with a double quote or holds both '[' and ']', and splits a table name at '.', so a record name
// such as `[a]; drop table x; --` would reach the statement unquoted.
QString quoteIdentifier(const QString& name);

// Whether a text holds a character that is no text at all: a NUL (a statement or a C string ends
// there) or half of a surrogate pair (no encoding can write it). Such a text cannot be stored as
// it was typed, so it is refused rather than stored cut or changed.
bool holdsNonText(const QString& text);

// One connection, registered under a name of its own and removed again when this goes out of
// scope. Queries on it must be destroyed (or finished) first: declare them after this object.
class ScopedConnection {
public:
    // Sets up the connection; call open() to connect.
    ScopedConnection(const QString& driver, const QString& databaseName,
                     const QString& connectOptions = {});
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    bool open();
    QSqlDatabase db() const;
    // The text of the last failure of the connection itself (opening, transactions).
    QString errorText() const;

private:
    QString name_;
};

// One connection to a SQLite database file, kept open across operations: a new connection reads
// the whole schema of the file before its first statement (a table and an index for every test of
// an older file), an open one only when the schema changed. Before each use the file is looked at
// again: a file removed or replaced (another device or inode under the name) gets a new
// connection, a missing file none, and it is never created. The connection belongs to the thread
// that opened it and ends with this object.
class KeptFileConnection {
public:
    // `connectOptions`: the driver's options for every connection made (a busy time-out, read-only).
    explicit KeptFileConnection(QString connectOptions = {});
    ~KeptFileConnection();
    KeptFileConnection(const KeptFileConnection&) = delete;
    KeptFileConnection& operator=(const KeptFileConnection&) = delete;

    // The open connection to the file at `path`; an invalid one when the file is missing or cannot
    // be opened.
    QSqlDatabase open(const QString& path);
    void close();

private:
    QString options_;
    std::unique_ptr<ScopedConnection> conn_;
    QString path_;
    quint64 device_ = 0, inode_ = 0;
};

// The driver's text of an error, the generic text when the driver gave none.
QString errorText(const QSqlError& error);

}  // namespace varnot
