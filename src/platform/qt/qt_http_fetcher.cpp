/*
 * Runs GET requests asynchronously and reports each outcome through the caller's function.
 * Arriving data is gathered in a result shared by the reply's handlers, and time-out, size limit
 * and normal end all lead to the finished handler, which makes the call.
 */
#include "platform/qt/qt_http_fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace morv {

QtHttpFetcher::QtHttpFetcher() : nam_(std::make_unique<QNetworkAccessManager>()) {}

QtHttpFetcher::~QtHttpFetcher() {
    // Pending requests end without a call.
    for (QNetworkReply* r : nam_->findChildren<QNetworkReply*>()) {
        // Must come before abort, which emits finished and would otherwise run the caller's
        // function during destruction.
        r->disconnect();
        r->abort();
    }
}

void QtHttpFetcher::Get(const std::string& url, int timeoutMs, std::size_t maxBytes,
                        std::function<void(const HttpResult&)> done) {
    QNetworkRequest request{QUrl(QString::fromStdString(url), QUrl::StrictMode)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = nam_->get(request);
    auto result = std::make_shared<HttpResult>();
    // A child of the reply, so it goes with it. Arriving data does not restart it.
    auto timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] { reply->abort(); });
    timer->start(timeoutMs);
    // Reads what has come, up to one byte past the limit; past it the answer
    // is dropped and the transfer stopped.
    auto take = [reply, result, maxBytes] {
        if (result->tooLarge) return;
        // With a limit of 10 and 8 bytes held, at most 3 are read; an eleventh byte proves the
        // answer too large.
        const QByteArray part = reply->read(static_cast<qint64>(maxBytes + 1 - result->body.size()));
        result->body.append(part.constData(), static_cast<std::size_t>(part.size()));
        if (result->body.size() > maxBytes) {
            result->tooLarge = true;
            result->body.clear();
            result->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The mark and status are set before this, because abort emits finished and that
            // handler copies them.
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, result, take, done = std::move(done)] {
        reply->deleteLater();
        if (reply->isOpen() && reply->bytesAvailable() > 0) take();
        // Copied after the last read above, so the final bytes and a limit passed only there are
        // included.
        HttpResult r = *result;
        if (r.tooLarge) {
            r.answered = true;
        } else if (reply->error() == QNetworkReply::NoError ||
                   reply->error() >= QNetworkReply::ContentAccessDenied) {
            // A complete answer, or an HTTP error status with its body.
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Errors in this range can also come without an HTTP status, as for an unknown
            // protocol; those count as unanswered.
            r.answered = status.isValid();
            r.status = status.toInt();
            // After a 404, say, the caller gets the status and an empty body.
            if (reply->error() != QNetworkReply::NoError) r.body.clear();
        } else {
            r = HttpResult{};
        }
        done(r);
    });
}

}  // namespace morv
