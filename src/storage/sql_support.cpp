/*
 * Quotes identifiers, spots texts holding a NUL or a lone surrogate, and manages connections:
 * ScopedConnection registers one under a process-unique name and removes it on destruction, and
 * KeptFileConnection reuses one until the path stops naming the same regular file.
 */
#include "storage/sql_support.h"

#include <QFile>

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace varnot {

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    // Doubling is how both dialects escape a quote inside a quoted name: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

bool holdsNonText(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull()) return true;
        // A high surrogate followed by a low one is a valid pair, so both are skipped; any other
        // surrogate is a lone half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) return true;
    }
    return false;
}

namespace {
QString uniqueConnectionName() {
    // Atomic, so threads adding connections at once never register the same name and replace each
    // other's connection.
    static std::atomic<unsigned long long> counter{0};
    return QStringLiteral("varnot-storage-%1").arg(++counter);
}
}  // namespace

ScopedConnection::ScopedConnection(const QString& driver, const QString& databaseName,
                                   const QString& connectOptions)
    : name_(uniqueConnectionName()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
    db.setDatabaseName(databaseName);
    if (!connectOptions.isEmpty()) db.setConnectOptions(connectOptions);
}

ScopedConnection::~ScopedConnection() {
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

bool ScopedConnection::open() {
    QSqlDatabase d = db();
    if (d.driverName() != u"QODBC") return d.open();
    // The PostgreSQL ODBC driver sets the process's locale while it logs in, which is not safe
    // while another thread logs in or reads it: the console's threads log in one at a time.
    static std::mutex loggingIn;
    const std::lock_guard lock(loggingIn);
    return d.open();
}

QSqlDatabase ScopedConnection::db() const { return QSqlDatabase::database(name_, false); }

QString ScopedConnection::errorText() const { return varnot::errorText(db().lastError()); }

KeptFileConnection::KeptFileConnection(QString connectOptions) : options_(std::move(connectOptions)) {}

KeptFileConnection::~KeptFileConnection() = default;

void KeptFileConnection::close() {
    conn_.reset();
    path_.clear();
}

QSqlDatabase KeptFileConnection::open(const QString& path) {
    struct stat st {};
    // Checked before opening, so a missing path gives an invalid database instead of SQLite
    // creating an empty file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return {};
    }
    // Reused only while the same path names the same device and inode.
    if (conn_ && path_ == path && device_ == quint64(st.st_dev) && inode_ == quint64(st.st_ino)) {
        QSqlDatabase db = conn_->db();
        if (db.isOpen()) return db;
    }
    close();
    auto conn = std::make_unique<ScopedConnection>(QStringLiteral("QSQLITE"), path, options_);
    if (!conn->open()) return {};
    conn_ = std::move(conn);
    path_ = path;
    device_ = quint64(st.st_dev);
    inode_ = quint64(st.st_ino);
    return conn_->db();
}

QString errorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    return text;
}

}  // namespace varnot
