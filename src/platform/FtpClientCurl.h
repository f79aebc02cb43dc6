#pragma once

#include "platform/FtpClient.h"

#include <QStringList>

#include <functional>

#include <curl/curl.h>

namespace platform {

// The FTP client on libcurl. One easy handle per signed-in client keeps the control connection open
// between calls; each call names its folder by a path from the root or from the start folder, so
// libcurl enters it afresh and a connection the server dropped is re-established transparently.
class FtpClientCurl final : public FtpClient {
public:
    explicit FtpClientCurl(const Options& options);
    ~FtpClientCurl() override;

    void setHost(const QString& host) override { m_hostText = host; }
    void setUser(const QString& user) override { m_user = user; }
    void setPassword(const QString& password) override { m_password = password; }

    bool connect(TransferFeedback* feedback) override;
    void disconnect() override;
    bool isConnected() const override { return m_curl != nullptr; }

    bool changeRemoteFolder(const QString& folder) override;
    QString remoteFolder() const override;

    bool listFiles(const QString& pattern, QList<Entry>* entries, TransferFeedback* feedback) override;
    qint64 remoteFileSize(const QString& name) override;
    bool getFile(const QString& remoteName, const QString& localPath, qint64 expectedSize,
                 TransferFeedback* feedback) override;

    QString lastError() const override { return m_lastError; }

    // Called on the network thread with the size of each block a transfer receives, before the block is
    // kept (ours; tests fail a transfer through it).
    void setReceiveHook(std::function<void(qint64)> hook) { m_receiveHook = std::move(hook); }

private:
    struct Folder {
        bool fromRoot = false;
        QStringList parts;
    };
    struct Transfer;

    template <class F>
    bool run(F work);
    bool ready();
    bool parseHost(QString* host, int* port);
    bool resolveFolder(const QString& folder, Folder* result);
    QByteArray url(const Folder& folder, const QString& file = QString()) const;
    CURLcode perform(const QByteArray& url, bool noBody, Transfer* transfer);
    bool failed(const QString& what, CURLcode code, const Transfer& transfer);
    bool failed(const QString& text);
    bool sizeOf(const QString& name, qint64* size);
    void closeHandle();

    static size_t onWrite(char* data, size_t size, size_t count, void* transfer);
    static size_t onReply(char* data, size_t size, size_t count, void* transfer);
    static int onProgress(void* transfer, curl_off_t downTotal, curl_off_t downNow, curl_off_t, curl_off_t);

    Options m_options;
    QString m_hostText;
    QString m_user;
    QString m_password;
    QByteArray m_base;      // "ftp://host:port"
    Folder m_folder;
    CURL* m_curl = nullptr;
    bool m_busy = false;
    QString m_lastError;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::function<void(qint64)> m_receiveHook;
};

} // namespace platform
