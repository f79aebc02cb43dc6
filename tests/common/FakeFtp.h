#pragma once

#include "common/FakeServer.h"

#include <QByteArray>

#include <atomic>

namespace testing_support {

// An FTP server of our own on 127.0.0.1 for the tests, plain FTP with passive data connections: it signs any user
// in and serves one file of the start folder, whose bytes it sends at the pace the test chose. It tells the file's
// size when asked (SIZE), unless the test says otherwise, and never in its answer to the download.
class FakeFtp {
public:
    // chunk bytes at a time, everyMs apart; all at once when chunk is 0.
    struct Pace {
        qsizetype chunk;
        int everyMs;
    };
    // At full speed.
    static constexpr Pace Full{0, 0};
    // One byte at a time, FakeConnection::TrickleMs apart (two bytes a second): a server that answers, but never
    // within any time.
    static constexpr Pace Trickle{1, FakeConnection::TrickleMs};
    // A tenth of bytesPerSecond ten times a second: a server that keeps just above a client's floor.
    static constexpr Pace Steady(qsizetype bytesPerSecond) { return {bytesPerSecond / 10, 100}; }
    // A burst of bytes every everyMs: a server that waits just less than a client's floor allows between them.
    static constexpr Pace Bursts(qsizetype bytes, int everyMs) { return {bytes, everyMs}; }

    FakeFtp(QByteArray name, QByteArray content, Pace pace, bool tellsSize = true);
    FakeFtp(const FakeFtp&) = delete;
    FakeFtp& operator=(const FakeFtp&) = delete;

    int port() const { return m_control.port(); }

private:
    void converse(FakeConnection& c);
    // A data connection sends the file once the control connection has been asked for it.
    void send(FakeConnection& c);
    // Waits until the condition holds; false when the server stops first.
    template <class Condition>
    static bool waitUntil(const FakeConnection& c, Condition condition);

    QByteArray m_name;
    QByteArray m_content;
    Pace m_pace;
    bool m_tellsSize;
    std::atomic<int> m_requested{0}; // transfers asked for on the control connection
    std::atomic<int> m_sent{0};      // transfers whose bytes were all sent
    FakeServer m_data;
    FakeServer m_control;
};

} // namespace testing_support
