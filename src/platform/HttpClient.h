#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace platform {

class TransferFeedback;

// The client of the program's own web services: a GET of a short text (the version query) and a
// streamed download to a file (the update archive).
//
// Only https addresses are accepted, with the server's certificate checked against the trusted
// authorities and its host name; plain http only after setAllowPlainHttp(true) (a test or a
// setting), and never by a redirect from https.
//
// Every call returns when its reply is complete or has failed; meanwhile the caller's event loop
// keeps running, so a window repaints and takes a Cancel, and a stalled server costs only the
// timeout. Handlers that run during a call must not start another call of the same client.
class HttpClient {
public:
    enum class Error {
        None,
        UrlRefused,       // not a valid https address (or http, when allowed)
        HostNotFound,     // the server's name does not resolve
        ConnectionFailed, // refused, reset or closed before a reply
        Timeout,
        TlsFailed,        // the certificate or the handshake failed its checks
        Redirect,         // too many redirects, or one to a less safe address
        TooLarge,         // a text reply above its limit
        BadStatus,        // a download answered by anything but the resource from its first byte
        Incomplete,       // a download without an announced length, or of another length
        WriteFailed,
        Canceled,
        Other,
    };

    struct Reply {
        Error error = Error::None;
        int status = 0;       // the HTTP status; 0 when no reply arrived
        QByteArray body;
        QString errorText;    // English, for logs and details
        bool ok() const { return error == Error::None; }
    };

    struct Download {
        Error error = Error::None;
        int status = 0;
        qint64 announced = -1; // Content-Length; -1 when the reply gave none
        qint64 received = 0;
        QString errorText;
        bool ok() const { return error == Error::None; }
    };

    static constexpr int ChunkBytes = 1024;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setAllowPlainHttp(bool allow) { m_allowPlainHttp = allow; }
    // Authorities trusted besides the system's, for servers with a private CA.
    void addCaCertificates(const QList<QSslCertificate>& certificates) { m_caCertificates += certificates; }

    // A GET whose reply, of any HTTP status, comes back with that status and its body (error None).
    // The whole call, redirects included, ends after timeoutMs.
    Reply get(const QUrl& url, int timeoutMs, qint64 maxBytes = qint64(1) << 20);

    // Downloads url into path with the header "Range: bytes=0-". The body is read in chunks of at
    // most ChunkBytes; after each chunk the feedback's progress is set (when the length was
    // announced) and before each its cancel request is honoured. The body goes into a temporary
    // file beside path that replaces path only when the download is complete: status 200, or 206
    // from byte 0, an announced length and exactly that many bytes. Otherwise path is left as it
    // was and nothing stays behind. A server that sends nothing for stallTimeoutMs is given up.
    Download download(const QUrl& url, const QString& path, TransferFeedback* feedback = nullptr,
                      int stallTimeoutMs = 60000);

private:
    bool accepts(const QUrl& url, QString* why) const;
    QNetworkRequest request(const QUrl& url) const;
    static Error networkError(int qtError);
    static QString describe(const QUrl& url, QNetworkReply* reply, const QStringList& tlsErrors);

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QList<QSslCertificate> m_caCertificates;
    bool m_allowPlainHttp = false;
};

} // namespace platform
