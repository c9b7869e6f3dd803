// The plant's read-only web view of the batch store. Options: --listen ADDR:PORT (127.0.0.1:8080;
// port 0 takes a free one); --source TEXT, the ODBC source and its attributes as the console names
// it ("result"); --accounts FILE, the accounts of the log-in; --login asks for a log-in on loopback
// too (off loopback it always does); --tls-cert FILE --tls-key FILE serve HTTPS; --company TEXT,
// the company line of certificates; --threads N answering requests (64); --readers N connections
// reading the store (4); --session-minutes N, the idle time that ends a
// session. --add-user NAME adds an account (or sets its password) in the accounts file, reading
// the password from the standard input, and exits.
// Once serving it prints "varnot-web: <address>" and serves until SIGINT or SIGTERM.
#include "acquisition/plot_surface.h"
#include "web/web_auth.h"
#include "web/web_server.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

using namespace varnot;

namespace {

std::string readPassword() {
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fprintf(stderr, "password: ");
        termios quiet = saved;
        quiet.c_lflag &= tcflag_t(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

QString defaultAccountsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("varnot/web-accounts"));
}

}  // namespace

int main(int argc, char** argv) {
    // Certificates are painted with the console's fonts; no screen is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // SIGINT and SIGTERM are waited for by a thread of their own, blocked in every other.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnot-web"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Read-only web view of the batch store"));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port to listen on."),
                                    QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption source(QStringLiteral("source"), QStringLiteral("ODBC source of the batch store."),
                                    QStringLiteral("TEXT"), QStringLiteral("result;UID=sa;Password=;"));
    const QCommandLineOption accounts(QStringLiteral("accounts"), QStringLiteral("Accounts file."), QStringLiteral("FILE"),
                                      defaultAccountsFile());
    const QCommandLineOption addUser(QStringLiteral("add-user"), QStringLiteral("Add an account (password from stdin)."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Ask for a log-in on loopback too."));
    const QCommandLineOption cert(QStringLiteral("tls-cert"), QStringLiteral("TLS certificate (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("TLS private key (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Company line of certificates."),
                                     QStringLiteral("TEXT"));
    const QCommandLineOption threads(QStringLiteral("threads"), QStringLiteral("Threads answering requests."),
                                     QStringLiteral("N"), QStringLiteral("64"));
    const QCommandLineOption readers(QStringLiteral("readers"), QStringLiteral("Connections reading the batch store."),
                                     QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption idle(QStringLiteral("session-minutes"), QStringLiteral("Idle minutes that end a session."),
                                  QStringLiteral("N"), QStringLiteral("30"));
    parser.addOptions({listen, source, accounts, addUser, login, cert, key, company, threads, readers, idle});
    parser.process(app);

    if (parser.isSet(addUser)) {
        const QString file = parser.value(accounts);
        QDir().mkpath(QFileInfo(file).absolutePath());
        const QString error = web::addAccount(file, parser.value(addUser), readPassword());
        if (!error.isEmpty()) {
            std::fprintf(stderr, "varnot-web: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("varnot-web: account %s written to %s\n", qPrintable(parser.value(addUser)), qPrintable(file));
        return 0;
    }

    web::WebOptions options;
    const QString address = parser.value(listen);
    const qsizetype colon = address.lastIndexOf(u':');
    bool portOk = false;
    options.port = colon > 0 ? address.mid(colon + 1).toInt(&portOk) : 0;
    if (!portOk || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "varnot-web: --listen wants ADDR:PORT\n");
        return 2;
    }
    options.host = address.left(colon);
    if (options.host.startsWith(u'[') && options.host.endsWith(u']')) options.host = options.host.mid(1, options.host.size() - 2);
    options.source = parser.value(source);
    options.accountsFile = parser.value(accounts);
    options.requireLogin = parser.isSet(login);
    options.certificateFile = parser.value(cert);
    options.keyFile = parser.value(key);
    options.company = parser.value(company);
    options.threads = std::clamp(parser.value(threads).toInt(), 1, 512);
    options.readers = std::clamp(parser.value(readers).toInt(), 1, 64);
    options.sessionIdle = std::chrono::minutes(std::clamp(parser.value(idle).toInt(), 1, 24 * 60));
    installCjkFaces();

    web::WebServer server(options);
    if (const QString error = server.start(); !error.isEmpty()) {
        std::fprintf(stderr, "varnot-web: %s\n", qPrintable(error));
        return 1;
    }
    if (!server.loginRequired() && !web::loopbackHost(options.host)) return 1;  // cannot happen: off loopback asks
    const QString shownHost = options.host.contains(u':') ? u'[' + options.host + u']' : options.host;
    std::printf("varnot-web: %s://%s:%d/%s\n", server.tls() ? "https" : "http", qPrintable(shownHost), server.port(),
                server.loginRequired() ? " (log-in required)" : "");
    std::fflush(stdout);
    if (server.loginRequired() && !server.tls() && !web::loopbackHost(options.host))
        std::fprintf(stderr, "varnot-web: warning: passwords and sessions cross the network unencrypted; give --tls-cert and --tls-key\n");

    std::thread waiter([&server, stopping] {
        int signal = 0;
        sigwait(&stopping, &signal);
        server.interrupt();
    });
    server.wait();
    // Stopped otherwise than by a signal: the waiting thread is sent one to end.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}
