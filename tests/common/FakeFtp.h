#pragma once

#include "common/FakeServer.h"

#include <QByteArray>

#include <atomic>

namespace testing_support {

// An FTP server of our own on 127.0.0.1 for the tests, plain FTP with passive data connections: it signs any user
// in and serves one file of the start folder, whose bytes it sends at full speed or one at a time,
// FakeConnection::TrickleMs apart (two bytes a second): a server that answers, but never within any time.
class FakeFtp {
public:
    enum class Pace { Full, Trickle };

    FakeFtp(QByteArray name, QByteArray content, Pace pace);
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
    std::atomic<int> m_requested{0}; // transfers asked for on the control connection
    std::atomic<int> m_sent{0};      // transfers whose bytes were all sent
    FakeServer m_data;
    FakeServer m_control;
};

} // namespace testing_support
