/*
 * Talks to one FTP server through a single libcurl handle, which connect() sets up and later calls
 * reuse until disconnect() or a failed connect() drops it. A public call checks its arguments on
 * the calling thread, then run() hands the network part to a worker and waits for the outcome.
 * There perform() carries out one transfer, whose callbacks report through a Transfer, and
 * failed() turns a bad result into the error text. m_busy keeps a second call out while the worker
 * uses the handle. The current folder is kept here, in m_folder, and addresses are built from it.
 */
#include "platform/FtpClientCurl.h"

#include "platform/BackgroundWork.h"
#include "platform/FtpListing.h"
#include "platform/TransferFeedback.h"
#include "platform/UserFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace platform {

namespace {

// A listing is held in memory whole, so its size needs a limit of its own; the same figure sets a
// listing's deadline.
constexpr qint64 kMaxListingBytes = qint64(32) << 20;

bool curlReady()
{
    // The initialiser of a local static runs once, even when several threads arrive together. A
    // failed start is remembered, so later connects fail too.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// A callback's failure must not cross libcurl, which is C: it is kept in the transfer, the callback
// stops the transfer, and perform() throws it again.
template <class T, class R, class F>
R guarded(T* transfer, R stop, F body)
{
    // stop is the value libcurl takes as an order to end: 0 bytes accepted for onWrite() and
    // onReply(), 1 for onProgress().
    try {
        return body();
    } catch (...) {
        transfer->error = std::current_exception();
        return stop;
    }
}

// The milliseconds a transfer of at most `most` bytes has: grace seconds, and a second for each `rate` bytes.
qint64 allowedMs(qint64 most, qint64 rate, int graceSeconds)
{
    // With the default options a 64 MiB download has 67108864 / 32768 = 2048 s plus 2 * 60 = 120 s
    // of grace, 2168000 ms in all. A rate below 1 counts as 1, so the division never meets a zero.
    return 1000 * (qint64(std::max(graceSeconds, 0)) + most / std::max<qint64>(rate, 1));
}

} // namespace

// What one libcurl transfer reports back through its callbacks.
struct FtpClientCurl::Transfer {
    // Null when the caller wants no progress; such a transfer cannot be cancelled, but its
    // deadline still holds.
    TransferFeedback* feedback = nullptr;
    // At most one of buffer and file is set. With neither, as in the calls that ask for no body,
    // bytes are counted and dropped.
    QByteArray* buffer = nullptr;   // the listing
    QIODevice* file = nullptr;      // the download
    qint64 received = 0;
    qint64 expected = -1;
    // The last percentage reported; -1 makes even the first 0 count as a change.
    int percent = -1;
    // The transfer's deadline: the time it has, from the most it may bring (most, or the size announced) at
    // minimumRate after graceSeconds; none while most is 0.
    QElapsedTimer clock;
    // Stays 0 for connecting, entering a folder and asking a size, which are bounded by libcurl's
    // own time limits instead.
    qint64 most = 0;
    qint64 minimumRate = 1;
    int graceSeconds = 0;
    bool overdue = false;
    bool tooLong = false;
    bool writeFailed = false;
    QByteArray reply;               // the server's last reply line
    const std::function<void(qint64)>* receiveHook = nullptr;
    std::exception_ptr error;       // what a callback threw
};

FtpClientCurl::FtpClientCurl(const Options& options)
    : m_options(options)
{
}

FtpClientCurl::~FtpClientCurl()
{
    // Cleaned up directly on this thread and not through run(), so that no event loop turns while
    // the object is being destroyed.
    closeHandle();
}

// Runs the network work off this thread while its event loop goes on, so that the window of the
// caller repaints and takes a Cancel. Whatever the work throws, out of memory included, comes back
// here and ends the call as a failed one.
template <class F>
bool FtpClientCurl::run(F work)
{
    // The event loop may deliver a click that calls this client again, so the flag is up before
    // the worker starts. The guard lowers it on every way out, a throw included.
    m_busy = true;
    const auto idle = qScopeGuard([this] { m_busy = false; });
    bool ok = false;
    try {
        BackgroundWork::run([&] { ok = work(); });
    } catch (const std::bad_alloc&) {
        return failed(QStringLiteral("The FTP call failed: out of memory"));
    } catch (const std::exception& e) {
        return failed(QStringLiteral("The FTP call failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return failed(QStringLiteral("The FTP call failed"));
    }
    return ok;
}

bool FtpClientCurl::ready()
{
    if (m_busy) // the worker owns the handle and the error text until the running call ends
        return false;
    if (!m_curl)
        return failed(QStringLiteral("Not connected to the FTP server."));
    return true;
}

bool FtpClientCurl::failed(const QString& text)
{
    // Every error text passes through here, those quoting libcurl or the server included, so the
    // password is taken out in one place. The constant false lets callers write "return
    // failed(...)".
    m_lastError = withoutSecret(text, m_password);
    return false;
}

bool FtpClientCurl::failed(const QString& what, CURLcode code, const Transfer& transfer)
{
    // The order of the tests matters. A missed deadline and a cancel both end with
    // CURLE_ABORTED_BY_CALLBACK, so overdue is asked first; a listing too long and a failed local
    // write both end as a write error, so their flags are asked before libcurl's own text is used.
    QString text = what + QStringLiteral(": ");
    if (transfer.overdue)
        text += QStringLiteral("it took longer than the %1 s its size allows at %2 bytes a second")
                    .arg(allowedMs(transfer.most, transfer.minimumRate, transfer.graceSeconds) / 1000)
                    .arg(transfer.minimumRate);
    else if (code == CURLE_ABORTED_BY_CALLBACK)
        text += QStringLiteral("cancelled");
    else if (transfer.tooLong)
        text += QStringLiteral("the listing is too long");
    else if (transfer.writeFailed)
        text += QStringLiteral("the local file could not be written");
    else if (code == CURLE_USE_SSL_FAILED)
        text += QStringLiteral("the server does not offer TLS");
    else if (code == CURLE_OPERATION_TIMEDOUT && transfer.received > 0)
        // Bytes came, too slowly: the low-speed limit ran out.
        text += QStringLiteral("the transfer stayed below %1 bytes a second for %2 s")
                    .arg(std::max(m_options.lowSpeedBytesPerSecond, 1))
                    .arg(std::max(m_options.lowSpeedSeconds, 1));
    else if (code == CURLE_OPERATION_TIMEDOUT)
        // Whichever of the connect, response and low-speed limits ran out first, it is one fault.
        text += QStringLiteral("timeout, the server did not answer in time");
    else
        text += m_errorBuffer[0] ? QString::fromUtf8(m_errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
    const QByteArray reply = transfer.reply.trimmed();
    // An FTP reply starting with 4 or 5 is a refusal and helps to explain the failure. After a
    // cancel or a missed deadline the last reply is not the cause, so it is left out.
    if (code != CURLE_ABORTED_BY_CALLBACK && (reply.startsWith('4') || reply.startsWith('5')))
        text += QStringLiteral(" (server: %1)").arg(QString::fromUtf8(reply));
    return failed(text);
}

bool FtpClientCurl::parseHost(QString* host, int* port)
{
    QString text = m_hostText.trimmed();
    if (text.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        text.remove(0, 6);
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    QString name = text;
    QString portText;
    // Brackets mark where a v6 address ends, since it has colons of its own. After the "]" only
    // nothing or ":port" may follow.
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return failed(QStringLiteral("The FTP server name is not valid."));
        name = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return failed(QStringLiteral("The FTP server name is not valid."));
            portText = rest.mid(1);
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        // Only exactly one colon means a port. Text with more, a v6 address typed without
        // brackets, stays whole as the name and gets port 21.
        name = text.section(QLatin1Char(':'), 0, 0);
        portText = text.section(QLatin1Char(':'), 1);
    }
    *port = 21;
    if (!portText.isNull()) {
        bool ok = false;
        *port = portText.toInt(&ok);
        if (!ok || *port < 1 || *port > 65535)
            return failed(QStringLiteral("The FTP server's port is not valid."));
    }
    // QUrl judges the name, in strict mode, so a slash or a space in it is refused. The fully
    // encoded form is plain ASCII, international names included, which lets connect() use
    // toLatin1() without loss.
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(name, QUrl::StrictMode);
    if (name.isEmpty() || !url.isValid() || url.host().isEmpty())
        return failed(QStringLiteral("The FTP server name is not valid."));
    *host = url.host(QUrl::FullyEncoded);
    return true;
}

bool FtpClientCurl::resolveFolder(const QString& folder, Folder* result)
{
    // A line break ends an FTP command, so a control character in a folder name could split the
    // command that carries it.
    if (hasControlCharacter(folder))
        return failed(QStringLiteral("The folder name is not valid."));
    // Works on a copy and hands it out only at the end, so a refused name leaves the current
    // folder alone.
    Folder next = m_folder;
    if (folder.startsWith(QLatin1Char('/')) || folder.startsWith(QLatin1Char('\\')))
        next = Folder{true, {}};
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString& part : folder.split(separators, Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        // A ".." removes the part before it unless that is a ".." too. From the root, "/a/../../b"
        // gives "/b"; from the start folder, "a/../../b" gives "../b", because what lies above the
        // start folder is not known here.
        if (part == QLatin1String("..") && !next.parts.isEmpty() && next.parts.last() != QLatin1String(".."))
            next.parts.removeLast();
        else if (part == QLatin1String("..") && next.fromRoot)
            continue; // the root's parent is the root
        else
            next.parts.append(part);
    }
    *result = next;
    return true;
}

QByteArray FtpClientCurl::url(const Folder& folder, const QString& file) const
{
    // "%2F" as the first part makes libcurl enter "/" first: a path from the root.
    QByteArray url = m_base + '/';
    if (folder.fromRoot)
        url += "%2F/";
    // Encoding each part keeps characters such as "?", "#" or ";" from being read as address
    // syntax. The root folder "a b" with the file "x.zip" becomes m_base + "/%2F/a%20b/x.zip";
    // with no file the address ends in "/", which libcurl takes as a folder.
    for (const QString& part : folder.parts)
        url += QUrl::toPercentEncoding(part) + '/';
    return url + QUrl::toPercentEncoding(file);
}

QString FtpClientCurl::remoteFolder() const
{
    // With no parts this gives "/" for the root and "" for the start folder.
    const QString path = m_folder.parts.join(QLatin1Char('/'));
    return m_folder.fromRoot ? QLatin1Char('/') + path : path;
}

// Runs on the worker for each block that arrives. Accepting fewer bytes than offered makes libcurl
// end the transfer with a write error, and the flag set just before tells failed() why.
size_t FtpClientCurl::onWrite(char* data, size_t size, size_t count, void* p)
{
    auto* t = static_cast<Transfer*>(p);
    return guarded(t, size_t(0), [&] {
        const qint64 n = qint64(size * count);
        if (t->receiveHook)
            (*t->receiveHook)(n);
        if (t->buffer) {
            // Tested before appending, so the buffer never grows past the limit.
            if (t->buffer->size() + n > kMaxListingBytes) {
                t->tooLong = true;
                return size_t(0);
            }
            t->buffer->append(data, n);
        } else if (t->file) {
            if (t->file->write(data, n) != n) {
                t->writeFailed = true;
                return size_t(0);
            }
        }
        t->received += n;
        return size * count;
    });
}

size_t FtpClientCurl::onReply(char* data, size_t size, size_t count, void* p)
{
    auto* t = static_cast<Transfer*>(p);
    return guarded(t, size_t(0), [&] {
        // The data is not zero-terminated, so it is copied by its length. Each line replaces the
        // one before, which leaves the last reply for failed().
        t->reply = QByteArray(data, qsizetype(size * count));
        return size * count;
    });
}

int FtpClientCurl::onProgress(void* p, curl_off_t downTotal, curl_off_t downNow, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(p);
    // libcurl calls this at least once a second, bytes or none.
    if (t->most > 0) {
        // The announced size, once known, takes the place of the caller's guess or the general
        // maximum, so a small file gets a short deadline even when none was expected.
        const qint64 most = downTotal > 0 ? qint64(downTotal) : t->most;
        if (t->clock.elapsed() > allowedMs(most, t->minimumRate, t->graceSeconds)) {
            // Keeps the size the deadline was really made from, so that failed() names the same
            // number of seconds.
            t->most = most;
            t->overdue = true;
            return 1;
        }
    }
    if (!t->feedback)
        return 0;
    // Any result but 0 makes libcurl give up the transfer, so a cancel takes effect at the next
    // call, even while no bytes come.
    if (t->feedback->isCanceled())
        return 1;
    return guarded(t, 1, [&] {
        const qint64 total = downTotal > 0 ? qint64(downTotal) : t->expected;
        if (total > 0 && t->file) {
            // 50 of 200 bytes give 25. An expected size that proves too small would pass 100,
            // hence the clamp. Listings have no file and report no percentage.
            const int percent = int(std::clamp<qint64>(qint64(downNow) * 100 / total, 0, 100));
            if (percent != t->percent) {
                t->percent = percent;
                t->feedback->setProgress(percent);
            }
        }
        return 0;
    });
}

CURLcode FtpClientCurl::perform(const QByteArray& address, bool noBody, Transfer* transfer)
{
    // libcurl may leave the buffer untouched on failure; cleared here, it cannot show the text of
    // an earlier transfer.
    m_errorBuffer[0] = '\0';
    curl_easy_setopt(m_curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, noBody ? 1L : 0L);
    // The handle outlives the Transfer, so the three pointers are set anew for each transfer.
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, transfer);
    transfer->receiveHook = m_receiveHook ? &m_receiveHook : nullptr;
    transfer->minimumRate = std::max<qint64>(m_options.minimumBytesPerSecond, 1);
    // Twice the floor's time: the connection and the server's start, and a transfer below the floor given up by the
    // floor first, for its own reason.
    transfer->graceSeconds = 2 * std::max(m_options.lowSpeedSeconds, 1);
    transfer->clock.start();
    const CURLcode code = curl_easy_perform(m_curl);
    // Only now has libcurl returned, so the exception kept by guarded() may go on to run(), which
    // makes it a failed call.
    if (transfer->error)
        std::rethrow_exception(transfer->error);
    return code;
}

void FtpClientCurl::closeHandle()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = nullptr;
}

bool FtpClientCurl::connect(TransferFeedback* feedback)
{
    if (m_busy)
        return false;
    // Ends an earlier session first, since its handle still carries the old server and sign-in.
    disconnect();
    QString host;
    int port = 0;
    if (!parseHost(&host, &port))
        return false;
    if (!curlReady())
        return failed(QStringLiteral("The FTP library could not start."));
    // url.host() gives a v6 address without brackets, so they are put back; otherwise its colons
    // would run into the port.
    m_base = "ftp://" + (host.contains(QLatin1Char(':')) ? '[' + host.toLatin1() + ']' : host.toLatin1())
           + ':' + QByteArray::number(port);
    m_folder = Folder();

    m_curl = curl_easy_init();
    if (!m_curl)
        return failed(QStringLiteral("The FTP library could not start."));
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    // libcurl keeps this pointer, so the buffer is a member and outlives the handle's use. The
    // strings set below are copied, so the local arrays may go.
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // The transfers run on a worker thread, where libcurl's signal-based timeouts must not be
    // used.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, password.constData());
    if (m_options.tls) {
        // CURLUSESSL_ALL ends the sign-in when the server refuses TLS, on either connection, where
        // the "try" setting would go on in plain text.
        curl_easy_setopt(m_curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(m_curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        curl_easy_setopt(m_curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 demands that the certificate names this host; the check above only asks who issued it.
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_options.caFile.isEmpty())
            curl_easy_setopt(m_curl, CURLOPT_CAINFO, QFile::encodeName(m_options.caFile).constData());
    } else {
        curl_easy_setopt(m_curl, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
    }
    curl_easy_setopt(m_curl, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(m_curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, long(m_options.connectTimeoutSeconds));
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_options.responseTimeoutSeconds));
    // A 0 in either of these two options would switch the limit off, hence at least 1.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, long(std::max(m_options.lowSpeedBytesPerSecond, 1)));
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, long(std::max(m_options.lowSpeedSeconds, 1)));
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &FtpClientCurl::onWrite);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &FtpClientCurl::onReply);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &FtpClientCurl::onProgress);
    // Without this libcurl never calls onProgress(), and neither Cancel nor the deadline would
    // work.
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);

    const bool ok = run([&] {
        Transfer t;
        t.feedback = feedback;
        // Asking for the start folder without a body signs in and transfers no listing. The
        // connection stays open in the handle for the calls that follow.
        const CURLcode code = perform(url(m_folder), true, &t);
        return code == CURLE_OK || failed(QStringLiteral("Connecting to %1 as %2 failed").arg(m_hostText, m_user), code, t);
    });
    if (!ok)
        closeHandle();
    return ok;
}

void FtpClientCurl::disconnect()
{
    if (!m_curl || m_busy)
        return;
    // The member is emptied before the event loop turns again, so the client already counts as
    // disconnected while the worker says goodbye.
    CURL* handle = std::exchange(m_curl, nullptr);
    run([handle] {
        curl_easy_cleanup(handle); // says QUIT, which may take a moment
        return true;
    });
}

bool FtpClientCurl::changeRemoteFolder(const QString& folder)
{
    Folder next;
    if (!ready() || !resolveFolder(folder, &next))
        return false;
    return run([&] {
        Transfer t;
        const CURLcode code = perform(url(next), true, &t);
        // The folder changes only after the server has let the client in, so a refusal leaves
        // m_folder as it was.
        if (code != CURLE_OK)
            return failed(QStringLiteral("Entering the folder %1 failed").arg(folder), code, t);
        m_folder = next;
        return true;
    });
}

// Must be called from work already inside run(). listFiles() uses it there, where remoteFileSize()
// would be turned away by ready().
bool FtpClientCurl::sizeOf(const QString& name, qint64* size)
{
    Transfer t;
    const CURLcode code = perform(url(m_folder, name), true, &t);
    curl_off_t length = -1;
    if (code != CURLE_OK)
        return failed(QStringLiteral("Asking the size of %1 failed").arg(name), code, t);
    curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    *size = length >= 0 ? qint64(length) : -1;
    return true;
}

qint64 FtpClientCurl::remoteFileSize(const QString& name)
{
    if (!ready())
        return -1;
    // A slash in the name would be encoded into the address and could lead out of the folder.
    if (!isBareFileName(name)) {
        failed(QStringLiteral("The file name %1 is not valid.").arg(name));
        return -1;
    }
    qint64 size = -1;
    run([&] { return sizeOf(name, &size); });
    return size;
}

bool FtpClientCurl::listFiles(const QString& pattern, QList<Entry>* entries, TransferFeedback* feedback)
{
    if (!ready())
        return false;
    // Cleared before the network work, so a failed listing leaves the list empty and not with old
    // entries.
    entries->clear();
    const QString wildcard = pattern.isEmpty() ? QStringLiteral("*") : pattern;
    const QRegularExpression match = QRegularExpression::fromWildcard(wildcard, Qt::CaseInsensitive);
    // The worker fills the caller's list through references; they stay valid because run() returns
    // only after the work has ended.
    return run([&] {
        QByteArray listing;
        Transfer t;
        t.feedback = feedback;
        t.buffer = &listing;
        t.most = kMaxListingBytes;
        const CURLcode code = perform(url(m_folder), false, &t);
        if (code != CURLE_OK)
            return failed(QStringLiteral("Listing the folder failed"), code, t);
        for (QByteArray line : listing.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            const auto parsed = FtpListing::parseLine(line);
            if (!parsed || (parsed->kind != FtpListing::Kind::File && parsed->kind != FtpListing::Kind::Link)
                || !isBareFileName(parsed->name) || !match.match(parsed->name).hasMatch())
                continue;
            Entry entry{parsed->name, parsed->size};
            // A link's size is its target's, which only the server can tell.
            if (parsed->kind == FtpListing::Kind::Link && !sizeOf(entry.name, &entry.size))
                continue;
            entries->append(entry);
        }
        return true;
    });
}

bool FtpClientCurl::getFile(const QString& remoteName, const QString& localPath, qint64 expectedSize,
                            TransferFeedback* feedback)
{
    if (!ready())
        return false;
    if (!isBareFileName(remoteName))
        return failed(QStringLiteral("The file name %1 is not valid.").arg(remoteName));
    const QFileInfo target(localPath);
    if (localPath.isEmpty() || !target.absoluteDir().exists())
        return failed(QStringLiteral("The folder of %1 does not exist.").arg(localPath));
    // Opened before any network work, so a folder that cannot be written to fails at once. Until
    // commit() at the end, the bytes are in UserFile's hands and localPath is unchanged.
    UserFile file(localPath);
    if (!file.isOpen())
        return failed(QStringLiteral("%1 could not be written: %2").arg(localPath, file.errorString()));
    const bool arrived = run([&] {
        Transfer t;
        t.feedback = feedback;
        t.file = &file.file();
        t.expected = expectedSize;
        t.most = expectedSize > 0 ? expectedSize : std::max<qint64>(m_options.maximumBytes, 1);
        const CURLcode code = perform(url(m_folder, remoteName), false, &t);
        if (code != CURLE_OK)
            return failed(QStringLiteral("Downloading %1 failed").arg(remoteName), code, t);
        curl_off_t announced = -1;
        curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        // -1 means the server announced no size, so there is nothing to compare the count with.
        if (announced >= 0 && t.received != qint64(announced))
            return failed(QStringLiteral("Downloading %1 failed: %2 of %3 bytes arrived")
                              .arg(remoteName).arg(t.received).arg(qint64(announced)));
        // A file of unknown size has reported no percentage so far, so the end is reported here.
        if (feedback)
            feedback->setProgress(100);
        return true;
    });
    // The progress reaches this thread queued, so a Cancel given in answer to it may be handled only
    // after the last byte came in. Whatever was cancelled before the call returns is dropped, so a
    // Cancel never leaves a new file behind.
    const bool canceled = feedback && feedback->isCanceled();
    // A transfer that failed has its error text from run() already; only one that arrived and was
    // then cancelled still needs one.
    if (arrived && canceled)
        failed(QStringLiteral("Downloading %1 failed: cancelled").arg(remoteName));
    if (!arrived || canceled)
        return false;
    // Last, after the cancel test, because from here on the new file stands at localPath.
    if (!file.commit())
        return failed(QStringLiteral("%1 could not be written: %2").arg(localPath, file.errorString()));
    return true;
}

} // namespace platform
