// Who may see the web view when it listens beyond this machine: accounts in a file of their own
// (one "name:hash" a line, the hash Argon2id as libsodium writes it), sessions held in memory, and
// failed log-ins slowed per address.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>

namespace varnot::web {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Names of letters, digits, '.', '_' and '-', 1 to 64 of them.
bool validUserName(const QString& name);

// How hard a password hash is to compute: the interactive cost for accounts, the least for tests.
enum class HashCost { Interactive, Least };
// An Argon2id hash of the password; empty when it could not be made (out of memory).
std::string hashPassword(const std::string& password, HashCost cost = HashCost::Interactive);

// Adds the account, or gives an existing one the new password; the file is written whole, readable
// by its owner only. Empty on success, else why not.
QString addAccount(const QString& file, const QString& name, const std::string& password, HashCost cost = HashCost::Interactive);

class Accounts {
public:
    // Reads the file; `error` set (and no accounts) when it cannot be read or a line is malformed.
    static Accounts load(const QString& file, QString* error);
    bool empty() const { return hashes_.empty(); }
    // Whether the password is the account's. The work of a wrong name is the same as of a wrong
    // password; at most two checks run at once (each takes the hash's memory).
    bool verify(const QString& name, const std::string& password) const;

private:
    std::map<QString, std::string> hashes_;
    std::string decoy_;
};

// Failed log-ins of each address: after the n-th failure in a row the address may not try again
// for 2^(n-1) seconds (at most kLongestWait); a success forgets its failures.
class LoginThrottle {
public:
    static constexpr std::chrono::seconds kLongestWait{60};
    explicit LoginThrottle(Clock clock);
    // How long the address must still wait before it may try; zero when it may try now.
    std::chrono::milliseconds waitFor(const std::string& address) const;
    void failed(const std::string& address);
    void succeeded(const std::string& address);

private:
    struct Record {
        int failures = 0;
        std::chrono::steady_clock::time_point notBefore;
    };
    Clock clock_;
    mutable std::mutex mutex_;
    std::map<std::string, Record> records_;
};

// Sessions by a random token (256 bits, hex): a session ends after `idle` without a request or
// `longest` after its log-in, whichever comes first.
class Sessions {
public:
    Sessions(Clock clock, std::chrono::seconds idle, std::chrono::seconds longest);
    std::string start(const QString& user);
    // The user of a live session (its idle time starts again), nullopt otherwise.
    std::optional<QString> user(const std::string& token);
    void end(const std::string& token);

private:
    struct Session {
        QString user;
        std::chrono::steady_clock::time_point started, seen;
    };
    void dropExpired(std::chrono::steady_clock::time_point now);
    Clock clock_;
    std::chrono::seconds idle_, longest_;
    std::mutex mutex_;
    std::map<std::string, Session> sessions_;
};

}  // namespace varnot::web
