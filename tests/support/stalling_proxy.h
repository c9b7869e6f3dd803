// A TCP proxy on loopback in front of a database server, run by the test's event loop. Every
// connection is passed through until its client sends a given text (a statement); from then on
// that connection stops: nothing more goes either way, as with a server that stopped answering in
// the middle of a statement, until the test resumes it (the server answers again).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace varnot::testing {

class StallingProxy : public QObject {
public:
    StallingProxy(quint16 upstreamPort, QByteArray stallOn, int occurrence = 1)
        : upstream_(upstreamPort), stallOn_(stallOn.toLower()), occurrence_(occurrence) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) open(client);
        });
    }
    quint16 port() const { return server_.serverPort(); }
    // Whether a connection has stopped on the text.
    bool stalled() const {
        for (const auto& p : pairs_)
            if (p->stalled) return true;
        return false;
    }
    // The stopped connections go on: what was held back is passed, and everything after it.
    void resume() {
        for (const auto& p : pairs_) {
            if (!p->stalled) continue;
            p->stalled = false;
            pass(*p);
        }
    }

private:
    struct Pair {
        QTcpSocket* client = nullptr;
        QTcpSocket server;
        QByteArray toServer, toClient;
        QByteArray seen;  // the client's bytes so far, lower-cased, for the text
        bool stalled = false;
    };

    void open(QTcpSocket* client) {
        auto p = std::make_unique<Pair>();
        Pair* pair = p.get();
        pair->client = client;
        client->setParent(this);
        QObject::connect(client, &QTcpSocket::readyRead, this, [this, pair] {
            const QByteArray bytes = pair->client->readAll();
            pair->toServer += bytes;
            if (!stoppedOnce_) {
                const qsizetype before = pair->seen.count(stallOn_);
                pair->seen += bytes.toLower();
                seenTimes_ += int(pair->seen.count(stallOn_) - before);
                if (seenTimes_ >= occurrence_) pair->stalled = stoppedOnce_ = true;
            }
            pass(*pair);
        });
        QObject::connect(&pair->server, &QTcpSocket::readyRead, this, [this, pair] {
            pair->toClient += pair->server.readAll();
            pass(*pair);
        });
        QObject::connect(&pair->server, &QTcpSocket::connected, this, [this, pair] { pass(*pair); });
        QObject::connect(client, &QTcpSocket::disconnected, this, [pair] { pair->server.disconnectFromHost(); });
        QObject::connect(&pair->server, &QTcpSocket::disconnected, this, [pair] { pair->client->disconnectFromHost(); });
        pair->server.connectToHost(QHostAddress::LocalHost, upstream_);
        pairs_.push_back(std::move(p));
    }

    static void pass(Pair& p) {
        if (p.stalled) return;
        if (p.server.state() == QAbstractSocket::ConnectedState && !p.toServer.isEmpty()) {
            p.server.write(p.toServer);
            p.toServer.clear();
        }
        if (!p.toClient.isEmpty()) {
            p.client->write(p.toClient);
            p.toClient.clear();
        }
    }

    QTcpServer server_;
    quint16 upstream_;
    QByteArray stallOn_;
    int occurrence_ = 1;
    int seenTimes_ = 0;
    bool stoppedOnce_ = false;
    std::vector<std::unique_ptr<Pair>> pairs_;
};

}  // namespace varnot::testing
