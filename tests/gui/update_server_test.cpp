// The update check against a small HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "core/shell_launcher.h"
#include "gui_support.h"
#include "mainwin/update_check.h"
#include "platform/launcher.h"
#include "platform/memory_settings_store.h"
#include "platform/qt/qt_http_fetcher.h"
#include "platform/scripted_message_box.h"

using namespace morv;
using namespace morv::test;

namespace {

// Answers every request with one scripted response; an empty response
// answers nothing and keeps the connection open.
class OneAnswerServer : public QObject {
public:
    explicit OneAnswerServer(QByteArray response) : response_(std::move(response)) {
        // With no port given the system picks a free one, so Address() has to ask server_ for it.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // The socket passes from server_ to this object, which then deletes it.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    request_ += s->readAll();
                    // A request may arrive in pieces, so they are gathered until the blank line
                    // that ends the headers. With an empty response the handler stops here and the
                    // client is left waiting.
                    if (!request_.contains("\r\n\r\n") || response_.isEmpty()) return;
                    s->write(response_);
                    // Closes only after the bytes still waiting have been written.
                    s->disconnectFromHost();
                });
            }
        });
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    const QByteArray& Request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray response_;
    QByteArray request_;
};

QByteArray Response(const char* status, const QByteArray& body) {
    // The length is taken from the body, line end included: "9.2.15\r\n" gives 8.
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

struct CheckRun {
    std::vector<ScriptedMessageBox::Shown> shown;
    QByteArray request;
};

CheckRun CheckAgainst(const QByteArray& response, std::deque<int> answers = {}) {
    OneAnswerServer server(response);
    MemorySettingsStore settings;
    settings.SaveSetting("Options", "UpdateAddress", server.Address());
    ScriptedMessageBox box;
    box.answers = std::move(answers);
    RecordingLauncher platform;
    ShellLauncher launcher(platform);
    QtHttpFetcher fetcher;
    UpdateCheck check(settings, box, fetcher, launcher, VersionNumber{9, 2, 14}, 400);
    check.CheckForUpdate();
    // The check is still running when CheckForUpdate returns. Server and client share this thread,
    // so the answer can come only while WaitFor lets events through.
    EXPECT_TRUE(check.Busy());
    WaitFor([&] { return !check.Busy(); }, 5000);
    EXPECT_FALSE(check.Busy());
    // Both are copied out, as the box and the server end with this function.
    return {box.shown, server.Request()};
}

}  // namespace

// The installed version is 9.2.14, so 9.2.15 is newer. The HTML page and the 404 both carry 9.9.9,
// a higher number, yet must be reported as unreachable and not as an update.
TEST(UpdateServer, AnswersOfALocalServer) {
    struct Case {
        const char* name;
        QByteArray response;
        const char* firstLine;
    } cases[] = {
        {"newer", Response("200 OK", "9.2.15\r\n"), "There is a newer version of Morv available."},
        {"same", Response("200 OK", "9.2.14"), "You have the latest version of Morv installed."},
        {"garbage", Response("200 OK", "<html><b>9.9.9</b></html>"), "The update server is unreachable."},
        {"too long", Response("200 OK", QByteArray(65, '9')), "The update server is unreachable."},
        {"404", Response("404 Not Found", "9.9.9"), "The update server is unreachable."},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/x\r\nContent-Length: 0\r\n\r\n",
         "The update server is unreachable."},
        {"nothing (time-out)", QByteArray(), "The update server is unreachable."},
    };
    for (const Case& c : cases) {
        const CheckRun r = CheckAgainst(c.response, {mb::No});
        ASSERT_EQ(r.shown.size(), 1u) << c.name;
        // Compares the text up to the first '\r'; without one, find gives npos and substr keeps
        // the whole text.
        EXPECT_EQ(r.shown[0].text.substr(0, r.shown[0].text.find('\r')), c.firstLine) << c.name;
        // Holds for the time-out case too, since the server stores the request before it decides
        // not to answer.
        EXPECT_TRUE(r.request.startsWith("GET /updates/morvupdver.txt HTTP/1.1\r\n")) << c.name;
    }
}
