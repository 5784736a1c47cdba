#include "mainwin/qt/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QtGlobal>

#include "platform/private_runtime_dir.h"

namespace morv {

namespace {
const QByteArray kActivate = "activate\n";
constexpr int kWaitMs = 1000;

// The user's own socket, in a folder no other user can have made or
// entered; "" when there is none.
QString OwnSocket() {
    std::string why;
    const std::string dir = PrivateRuntimeDir(&why);
    if (dir.empty()) {
        qWarning("Morv runs without the single-copy check: %s", why.c_str());
        return {};
    }
    return QString::fromStdString(dir + "/Morv");
}
}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name.isEmpty() ? OwnSocket() : name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Claim() {
    // Without a socket of its own this copy runs alone: it never talks to a
    // socket another user could have placed.
    if (name_.isEmpty()) return true;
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
    if (name_.isEmpty()) return false;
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
