#pragma once
// One running copy per user: the first copy listens on a per-user local
// socket; a later copy finds it there and hands over by asking it to come
// to the front. The socket takes only the one message "activate". The
// user's socket lies in a folder that only the user can have made (see
// PrivateRuntimeDir); without such a folder each copy runs alone.
#include <QObject>
#include <QString>

class QLocalServer;

namespace morv {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the socket's name or path; empty gives the user's own
    // (<PrivateRuntimeDir>/Morv), or none when the user has no such folder.
    explicit SingleInstance(const QString& name = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running copy; false when another copy already runs.
    bool Claim();
    // Asks the running copy to come to the front; false when none answered.
    bool SendActivate();
    const QString& Name() const { return name_; }

signals:
    void activateRequested();

private:
    void OnConnection();

    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace morv
