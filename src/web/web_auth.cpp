/*
 * Keeps web log-ins: Argon2id password hashes made and checked through libsodium, an accounts file
 * of "name:hash" lines, a per-address throttle on failed log-ins, and in-memory sessions.
 * addAccount rewrites the whole file through QSaveFile. Accounts::load reads it all or nothing,
 * and verify checks a password against it. LoginThrottle and Sessions each guard one map with a
 * mutex and read time from an injected clock, so tests can move time. Each map is capped at 10000
 * entries and makes room by evicting when full.
 */
#include "web/web_auth.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <sodium.h>

#include <algorithm>

namespace varnot::web {

namespace {

// sodium_init runs once, on the first call; a function-local static is initialised once even when
// threads race, and later calls return the cached result.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Each check takes the hash's memory (64 MiB at the interactive cost): two at most at once.
std::counting_semaphore<2>& checks() {
    // Starts with two permits, so a third concurrent verify blocks in acquire until one of the
    // first two releases.
    static std::counting_semaphore<2> s(2);
    return s;
}

constexpr std::size_t kMostSessions = 10000;
constexpr std::size_t kMostAddresses = 10000;

}  // namespace

bool validUserName(const QString& name) {
    // Anchored at both ends, and ':' is not allowed, so the first ':'-section of an accounts line
    // is always the whole name.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

std::string hashPassword(const std::string& password, HashCost cost) {
    if (!sodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES];
    const auto ops = cost == HashCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    const auto mem = cost == HashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    // On success, out holds a NUL-terminated string of at most crypto_pwhash_STRBYTES bytes, which
    // the return copies into a std::string.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0) return {};
    return out;
}

QString addAccount(const QString& file, const QString& name, const std::string& password, HashCost cost) {
    // Every failure returns before the file is opened for writing, so the existing file stays as
    // it was.
    if (!validUserName(name)) return QStringLiteral("a user name is 1 to 64 letters, digits, '.', '_' or '-'");
    if (password.empty()) return QStringLiteral("the password is empty");
    QStringList lines;
    if (QFile in(file); in.exists()) {
        if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + file;
        for (const QString& line : QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts))
            if (line.section(u':', 0, 0) != name) lines << line;
    }
    const std::string hash = hashPassword(password, cost);
    if (hash.empty()) return QStringLiteral("the password could not be hashed");
    lines << name + u':' + QString::fromStdString(hash);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + file;
    // The permissions are set on the new file before any content is written to it.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    // Until commit, the old file stays in place; a failed commit leaves it unchanged.
    if (!out.commit()) return QStringLiteral("cannot write ") + file;
    return {};
}

Accounts Accounts::load(const QString& file, QString* error) {
    Accounts a;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read the accounts file ") + file;
        return a;
    }
    int number = 0;
    // number counts every line, blank ones included, so the line an error reports is the line in
    // the file (1-based). The hash is everything after the first ':'.
    for (const QString& line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        ++number;
        if (line.trimmed().isEmpty()) continue;
        const QString name = line.section(u':', 0, 0);
        const QString hash = line.section(u':', 1);
        if (!validUserName(name) || !hash.startsWith(QStringLiteral("$argon2id$"))) {
            if (error) *error = QStringLiteral("%1, line %2: not \"name:argon2id hash\"").arg(file).arg(number);
            return Accounts();
        }
        // A name that appears twice keeps its last hash.
        a.hashes_[name] = hash.toStdString();
    }
    // A name that is not known is checked against a hash of the same cost as well.
    if (!a.hashes_.empty()) a.decoy_ = a.hashes_.begin()->second;
    if (error) error->clear();
    return a;
}

bool Accounts::verify(const QString& name, const std::string& password) const {
    // With no accounts, false comes back without any hashing.
    if (!sodiumReady() || hashes_.empty()) return false;
    const auto found = hashes_.find(name);
    const std::string& hash = found != hashes_.end() ? found->second : decoy_;
    checks().acquire();
    const bool match = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    checks().release();
    // An unknown name still pays for the decoy check; found decides the answer, so a decoy match
    // never logs anyone in.
    return match && found != hashes_.end();
}

LoginThrottle::LoginThrottle(Clock clock) : clock_(std::move(clock)) {}

std::chrono::milliseconds LoginThrottle::waitFor(const std::string& address) const {
    const std::lock_guard lock(mutex_);
    const auto found = records_.find(address);
    if (found == records_.end()) return std::chrono::milliseconds(0);
    const auto now = clock_();
    if (found->second.notBefore <= now) return std::chrono::milliseconds(0);
    // Rounded up, so 0.3 ms still to wait is reported as 1 ms, never as zero while the address is
    // still blocked.
    return std::chrono::ceil<std::chrono::milliseconds>(found->second.notBefore - now);
}

void LoginThrottle::failed(const std::string& address) {
    const std::lock_guard lock(mutex_);
    const auto now = clock_();
    // Room is made only for a new address. Records whose wait is over go first; if the map is
    // still full, the smallest address in key order goes.
    if (records_.size() >= kMostAddresses && !records_.count(address)) {
        // Addresses that may try again are forgotten first; their count starts anew.
        std::erase_if(records_, [&](const auto& r) { return r.second.notBefore <= now; });
        if (records_.size() >= kMostAddresses) records_.erase(records_.begin());
    }
    Record& r = records_[address];
    r.failures = std::min(r.failures + 1, 16);
    // The count is capped at 16, which keeps the shift small. Failures 1, 2, 3 wait 1, 2, 4 s; the
    // 7th gives 64 s, cut to 60. A failure during a wait restarts the wait from now.
    const auto wait = std::min<std::chrono::seconds>(std::chrono::seconds(1LL << (r.failures - 1)), kLongestWait);
    r.notBefore = now + wait;
}

void LoginThrottle::succeeded(const std::string& address) {
    const std::lock_guard lock(mutex_);
    records_.erase(address);
}

Sessions::Sessions(Clock clock, std::chrono::seconds idle, std::chrono::seconds longest)
    : clock_(std::move(clock)), idle_(idle), longest_(longest) {}

void Sessions::dropExpired(std::chrono::steady_clock::time_point now) {
    // Both limits use >=, so a session exactly idle_ old is already gone.
    std::erase_if(sessions_, [&](const auto& s) { return now - s.second.seen >= idle_ || now - s.second.started >= longest_; });
}

std::string Sessions::start(const QString& user) {
    sodiumReady();
    unsigned char bytes[32];
    // The token is drawn before the lock is taken: 32 random bytes give 64 hex characters plus the
    // NUL that hex holds.
    randombytes_buf(bytes, sizeof bytes);
    char hex[2 * sizeof bytes + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    const std::lock_guard lock(mutex_);
    const auto now = clock_();
    if (sessions_.size() >= kMostSessions) dropExpired(now);
    if (sessions_.size() >= kMostSessions) {
        // The session seen longest ago makes room.
        auto oldest = std::min_element(sessions_.begin(), sessions_.end(),
                                       [](const auto& a, const auto& b) { return a.second.seen < b.second.seen; });
        sessions_.erase(oldest);
    }
    sessions_[hex] = {user, now, now};
    return hex;
}

std::optional<QString> Sessions::user(const std::string& token) {
    const std::lock_guard lock(mutex_);
    const auto found = sessions_.find(token);
    if (found == sessions_.end()) return std::nullopt;
    const auto now = clock_();
    Session& s = found->second;
    // Expiry is checked again at lookup, so a session stays dead even when dropExpired has not
    // run. Only seen is refreshed; started keeps the longest limit fixed.
    if (now - s.seen >= idle_ || now - s.started >= longest_) {
        sessions_.erase(found);
        return std::nullopt;
    }
    s.seen = now;
    return s.user;
}

void Sessions::end(const std::string& token) {
    const std::lock_guard lock(mutex_);
    sessions_.erase(token);
}

}  // namespace varnot::web
