#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace platform {

class TransferFeedback;

// A client of one FTP server, used to list the package files of a remote folder and to download
// them. Each user of the client creates its own, signs in, works and disconnects.
//
// Security: by default the control and data connections are protected by explicit TLS (AUTH TLS),
// with the server's certificate checked against the trusted authorities and its host name; a
// server that offers no TLS is refused. Plain FTP is used only when the options say so (the
// settings file's "FTP TLS=0"). Data connections are passive, to the address of the control
// connection. Names the server lists are handed out only when they are bare file names, and a
// remote name given back to the client must be one, so no server name ever leads out of a folder.
// Error texts never hold the password.
//
// Every call returns when its work is done or has failed; meanwhile the calling thread's event loop
// keeps running (the network work runs on a worker thread), so a window repaints, shows progress and
// takes a Cancel. A call made meanwhile on the same client (from a handler of that loop) fails at
// once and leaves lastError() to the running call.
class FtpClient {
public:
    struct Options {
        bool tls = true;
        QString caFile;                 // PEM file of the trusted authorities, in place of the system's
                                        // bundle; empty: the system's
        int connectTimeoutSeconds = 30;
        int responseTimeoutSeconds = 60; // a server that answers nothing for this long is given up
        // A transfer (a listing or a download) that moves fewer than lowSpeedBytesPerSecond bytes a
        // second, on average, for lowSpeedSeconds seconds on end is given up with an error: a server
        // that sends a byte now and then holds the client no longer than one that sends nothing.
        int lowSpeedBytesPerSecond = 1024;
        int lowSpeedSeconds = 60;
        // However its bytes come (just above the floor, or in bursts between which it waits nearly
        // lowSpeedSeconds), a transfer ends by a deadline made from the most it may bring, at
        // minimumBytesPerSecond: twice lowSpeedSeconds, and a second more for each minimumBytesPerSecond of it.
        // The most a download may bring is the size the server announces (or the caller expects), else
        // maximumBytes; a listing's, the longest listing the client reads.
        qint64 minimumBytesPerSecond = qint64(32) << 10;
        qint64 maximumBytes = qint64(8) << 30;
    };

    struct Entry {
        QString name;   // a bare file name
        qint64 size = -1;
    };

    static std::unique_ptr<FtpClient> create(const Options& options);
    static std::unique_ptr<FtpClient> create() { return create(Options()); }
    virtual ~FtpClient();

    // The server as typed by the user: "name", "name:port", "[v6 address]:port", with or without
    // "ftp://"; the port is 21 when none is given.
    virtual void setHost(const QString& host) = 0;
    virtual void setUser(const QString& user) = 0;
    virtual void setPassword(const QString& password) = 0;

    // Connects and signs in; the remote folder is then the user's start folder. False, with
    // lastError(), when the server cannot be reached, refuses the sign-in or fails the TLS checks.
    virtual bool connect(TransferFeedback* feedback = nullptr) = 0;
    // Signs out and closes the connection; harmless when not connected.
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;

    // Enters a folder: "/" is the server's root, a path starting with "/" is taken from the root,
    // any other from the current folder; "/" and "\" both separate folders, "." and ".." are
    // understood. False, and the current folder kept, when the server refuses to enter it.
    virtual bool changeRemoteFolder(const QString& folder) = 0;
    // The current folder, "/"-separated; starts with "/" when taken from the root, "" for the start
    // folder.
    virtual QString remoteFolder() const = 0;

    // The plain files of the current folder whose names match the pattern ("*" and "?" wildcards,
    // without regard to case), in the server's order. Entries whose names are not bare file names
    // (a "/", "\" or ":", "." or "..") are left out.
    virtual bool listFiles(const QString& pattern, QList<Entry>* entries, TransferFeedback* feedback = nullptr) = 0;

    // The size in bytes of a file of the current folder; -1 when the server does not tell it.
    virtual qint64 remoteFileSize(const QString& name) = 0;

    // Downloads a file of the current folder to localPath, whose folder must exist. The content is
    // streamed into a temporary file beside localPath that replaces localPath only once the whole
    // file has arrived; on failure or cancel localPath is left as it was and nothing stays behind.
    // A cancel of feedback taken before the call returns drops the file even when it has arrived whole,
    // so a Cancel given in answer to the last progress report leaves nothing new either.
    // expectedSize (-1 for unknown) serves the progress and the deadline when the server announces no size.
    virtual bool getFile(const QString& remoteName, const QString& localPath, qint64 expectedSize = -1,
                         TransferFeedback* feedback = nullptr) = 0;

    // What went wrong in the last call that failed, in English, without the password.
    virtual QString lastError() const = 0;

    // The TLS option from the settings value "FTP TLS": only "0" turns TLS off; a missing, empty or
    // any other value keeps it on.
    static bool tlsFromSetting(const QString& value);
    // True for a name usable as a file name inside a local folder.
    static bool isBareFileName(const QString& name);
    // text with every occurrence of secret replaced by "***".
    static QString withoutSecret(QString text, const QString& secret);
};

} // namespace platform
