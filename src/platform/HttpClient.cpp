/*
 * Fetches resources by starting an asynchronous Qt request and running a local event loop until it
 * finishes, so a call looks synchronous to its caller. Both kinds of call check the address first,
 * then build a request with the same limits on redirects, caching, cookies and TLS, and let signal
 * handlers gather the body into the call's locals. A handler that ends a transfer records why and
 * aborts the reply, which ends the loop; the code after the loop turns that reason, or Qt's own
 * error, into the result. A download is committed to its path last, once its status and length
 * have been checked.
 */
#include "platform/HttpClient.h"

#include "platform/TransferFeedback.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace platform {

namespace {

constexpr int kMaxRedirects = 5;

// Runs the event loop until the reply has finished.
void waitFor(QNetworkReply* reply)
{
    // The finished signal comes once. A reply aborted during setup, as by a feedback that was
    // already cancelled, has had it, and the loop would wait for it in vain.
    if (reply->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

// Separates an answer of the server from a failure on the way. A 404 has Qt error 203 and passes;
// a connection closed in the middle of a 200 reply has error 2 and does not, so the status alone
// cannot decide.
bool isHttpReply(QNetworkReply* reply, int status)
{
    // Qt reports a 4xx or 5xx reply as a content or server error (codes from 201 up); the codes
    // below belong to the network and the proxy.
    return status > 0 && (reply->error() == QNetworkReply::NoError || reply->error() > 200);
}

} // namespace

HttpClient::HttpClient()
    : m_manager(std::make_unique<QNetworkAccessManager>())
{
    // accepts() sees only the first address, so this policy guards the later ones: http to https
    // is followed, https to http ends in an error.
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() = default;

bool HttpClient::accepts(const QUrl& url, QString* why) const
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()) {
        *why = QStringLiteral("The address is not valid.");
        return false;
    }
    if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && m_allowPlainHttp))
        return true;
    *why = QStringLiteral("Addresses of the scheme \"%1\" are refused; only https is used.").arg(scheme);
    return false;
}

QNetworkRequest HttpClient::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // All calls share one manager; without cache and cookies a reply does not influence later
    // requests.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // The authorities join a copy of the default configuration, so they count for this client's
    // requests only.
    if (!m_caCertificates.isEmpty())
        tls.addCaCertificates(m_caCertificates);
    request.setSslConfiguration(tls);
    return request;
}

// Takes an int because the header merely forward-declares QNetworkReply and cannot name its nested
// enum. An aborted reply would come out as Other, so callers look at their own reason for aborting
// first.
HttpClient::Error HttpClient::networkError(int qtError)
{
    switch (qtError) {
    case QNetworkReply::HostNotFoundError:
        return Error::HostNotFound;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return Error::ConnectionFailed;
    case QNetworkReply::TimeoutError:
        return Error::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return Error::TlsFailed;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return Error::Redirect;
    default:
        return Error::Other;
    }
}

QString HttpClient::describe(const QUrl& url, QNetworkReply* reply, const QStringList& tlsErrors)
{
    QString text = reply->errorString();
    // Qt names the address in its texts; a user name and password in it stay out.
    text.replace(url.toString(), url.toString(QUrl::RemoveUserInfo));
    if (!tlsErrors.isEmpty())
        text += QStringLiteral(" (%1)").arg(tlsErrors.join(QStringLiteral("; ")));
    return text;
}

HttpClient::Reply HttpClient::get(const QUrl& url, int timeoutMs, qint64 maxBytes)
{
    Reply result;
    if (!accepts(url, &result.errorText)) {
        result.error = Error::UrlRefused;
        return result;
    }
    QNetworkReply* reply = m_manager->get(request(url));
    // The handlers below see this call's locals: they hang on a context that ends with the call.
    QObject context;
    // An aborted reply reports only that it was cancelled; these flags keep the reason.
    bool timedOut = false;
    bool tooLarge = false;
    QStringList tlsErrors;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &context, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &context, [&] {
        if (tooLarge)
            return;
        // Counts the waiting bytes before reading them: with a limit of 1000, 900 held and 200
        // waiting abort the reply, while 900 and 100 still fit.
        if (result.body.size() + reply->bytesAvailable() > maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        result.body += reply->readAll();
    });
    // Only collects the texts. As nothing here tells Qt to ignore the errors, the handshake still
    // fails.
    QObject::connect(reply, &QNetworkReply::sslErrors, &context, [&](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            tlsErrors.append(e.errorString());
    });
    // Arriving data does not restart this timer, unlike the stall timer in download().
    deadline.start(timeoutMs);
    waitFor(reply);

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        result.error = Error::Timeout;
        result.errorText = QStringLiteral("No complete reply within %1 ms.").arg(timeoutMs);
    } else if (tooLarge) {
        result.error = Error::TooLarge;
        result.errorText = QStringLiteral("The reply is longer than %1 bytes.").arg(maxBytes);
    } else if (isHttpReply(reply, result.status)) {
        // Takes what arrived after the last readyRead. A 404 also ends here, with its page as the
        // body.
        result.body += reply->readAll();
    } else {
        result.error = networkError(reply->error());
        result.errorText = describe(url, reply, tlsErrors);
    }
    // A failed call hands out no partial body, though its status may be set.
    if (!result.ok())
        result.body.clear();
    // The deletion waits for an event loop; by then context is gone and the handlers are
    // disconnected.
    reply->deleteLater();
    return result;
}

HttpClient::Download HttpClient::download(const QUrl& url, const QString& path, TransferFeedback* feedback,
                                          int stallTimeoutMs)
{
    Download result;
    if (!accepts(url, &result.errorText)) {
        result.error = Error::UrlRefused;
        return result;
    }
    QSaveFile file(path);
    // If no temporary file can be created beside path, open() fails instead of writing over the
    // old file directly.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = Error::WriteFailed;
        result.errorText = QStringLiteral("%1 could not be written: %2").arg(path, file.errorString());
        return result;
    }

    QNetworkRequest req = request(url);
    req.setRawHeader("Range", "bytes=0-");
    // Without this Qt would ask for a compressed body and unpack it, and the bytes received would
    // no longer be the bytes announced.
    req.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = m_manager->get(req);
    // Qt stops reading from the network at 65536 unread bytes, so a slow disk does not make the
    // reply pile up in memory.
    reply->setReadBufferSize(64 * ChunkBytes);

    QObject context; // see get()
    // Code run by the event loop may delete the feedback; the pointer then becomes null and
    // progress is no longer reported.
    const QPointer<TransferFeedback> progress(feedback);
    QStringList tlsErrors;
    // The first reason wins. After a stall the aborted reply also carries an error of its own, and
    // the checks at the end must not replace Timeout with it.
    const auto fail = [&](Error error, const QString& text) {
        if (result.error != Error::None)
            return;
        result.error = error;
        result.errorText = text;
    };
    // The error is set before the abort, so pump() takes no more data if the abort sets off
    // another handler.
    const auto stop = [&](Error error, const QString& text) {
        fail(error, text);
        reply->abort();
    };
    const QString cancelled = QStringLiteral("The download was cancelled.");
    QTimer stall;
    stall.setSingleShot(true);
    QObject::connect(&stall, &QTimer::timeout, &context, [&] {
        stop(Error::Timeout, QStringLiteral("The server sent nothing for %1 ms.").arg(stallTimeoutMs));
    });
    // The body is taken only from a reply that carries the file from its first byte.
    bool accepted = false;
    const auto badStatus = [&] {
        return QStringLiteral("The server answered %1 %2 instead of the file.")
            .arg(result.status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context, [&] {
        stall.start(stallTimeoutMs);
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (result.status >= 300 && result.status < 400)
            return; // Qt follows it, or ends with a redirect error
        // "bytes 0-4999/5000" is accepted, "bytes 100-4999/5000" is not: its data would land at
        // the wrong place in the file.
        accepted = result.status == 200
                || (result.status == 206 && reply->rawHeader("Content-Range").trimmed().startsWith("bytes 0-"));
        if (!accepted) {
            stop(Error::BadStatus, badStatus());
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        result.announced = length.isValid() ? length.toLongLong() : -1;
    });
    // Moves waiting bytes to the file until none are left or a failure is recorded. It also runs
    // once after the wait.
    const auto pump = [&] {
        while (accepted && result.error == Error::None && reply->bytesAvailable() > 0) {
            if (progress && progress->isCanceled()) {
                stop(Error::Canceled, cancelled);
                return;
            }
            const QByteArray chunk = reply->read(ChunkBytes);
            if (file.write(chunk) != chunk.size()) {
                stop(Error::WriteFailed, QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
                return;
            }
            result.received += chunk.size();
            // The check also avoids a division by zero for an empty file. 2560 of 5120 bytes give
            // 50.
            if (progress && result.announced > 0)
                progress->setProgress(100.0 * double(result.received) / double(result.announced));
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &context, [&] {
        // Each arrival restarts the limit, so a slow download may take any time as long as data
        // keeps coming.
        stall.start(stallTimeoutMs);
        pump();
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, &context, [&](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            tlsErrors.append(e.errorString());
    });
    if (feedback) {
        // A cancel while the server is silent ends the wait at once, not at the next chunk.
        QObject::connect(feedback, &TransferFeedback::canceled, &context, [&] { stop(Error::Canceled, cancelled); });
        // A cancel from before the connection sent its signal unheard, so the state is asked for
        // once.
        if (feedback->isCanceled())
            stop(Error::Canceled, cancelled);
    }

    stall.start(stallTimeoutMs);
    waitFor(reply);
    stall.stop();
    // Bytes may still be waiting in the reply when it finishes; they must be counted before the
    // lengths are compared.
    pump();

    const QString shortBy =
        QStringLiteral("%1 of the %2 bytes announced arrived.").arg(result.received).arg(result.announced);
    // With 3000 of 5000 bytes received, a closed connection is reported as Incomplete, not as
    // ConnectionFailed. Without an announced length, -1, this branch cannot apply.
    if (reply->error() != QNetworkReply::NoError && result.status > 0 && result.received < result.announced)
        fail(Error::Incomplete, shortBy); // the server closed the connection early
    else if (reply->error() != QNetworkReply::NoError)
        fail(networkError(reply->error()), describe(url, reply, tlsErrors));
    else if (!accepted)
        fail(Error::BadStatus, badStatus());
    else if (result.announced < 0)
        fail(Error::Incomplete, QStringLiteral("The server did not announce the length."));
    else if (result.received != result.announced)
        fail(Error::Incomplete, shortBy);
    // The commit puts the temporary file in the place of path, so it must come after every check
    // above.
    if (result.ok() && !file.commit())
        fail(Error::WriteFailed, QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    if (!result.ok())
        file.cancelWriting();
    reply->deleteLater();
    return result;
}

} // namespace platform
