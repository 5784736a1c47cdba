#include "mainwin/qt/single_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace morv {

namespace {
const QByteArray kActivate = "activate\n";
constexpr int kWaitMs = 1000;
}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name.isEmpty() ? QString("Morv-%1").arg(getuid()) : name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Claim() {
    {
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(kWaitMs)) return false;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // Nobody answered: the socket is left over from a copy that ended.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) return true;  // run alone without hand-over
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    return true;
}

bool SingleInstance::SendActivate() {
    QLocalSocket s;
    s.connectToServer(name_);
    if (!s.waitForConnected(kWaitMs)) return false;
    s.write(kActivate);
    const bool sent = s.waitForBytesWritten(kWaitMs);
    s.disconnectFromServer();
    return sent;
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            // Read no more than the one message can be; anything else ends
            // the connection.
            QByteArray got = s->peek(kActivate.size() + 1);
            if (got.size() < kActivate.size() && kActivate.startsWith(got)) return;  // wait for the rest
            s->read(got.size());
            if (got == kActivate) emit activateRequested();
            s->disconnectFromServer();
        });
    }
}

}  // namespace morv
