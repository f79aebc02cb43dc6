#pragma once

#include "common/FakeServer.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace testing_support {

// What the fake database servers share: a FakeServer on 127.0.0.1 whose connections hold the conversation of the
// database's protocol, the connection text that reaches it, the logins its clients sent and a client's request to
// stop the statement that runs.
class FakeDatabase {
public:
    virtual ~FakeDatabase();
    FakeDatabase(const FakeDatabase&) = delete;
    FakeDatabase& operator=(const FakeDatabase&) = delete;

    int port() const;
    // A connection text for this server through the provider, with the given options appended (a user, a password).
    QString connectionText(const QString& more = QStringLiteral("User ID=lumetra")) const;
    // The connections the server took; the users and the passwords (in clear) clients sent it, in order.
    int connections() const;
    QStringList users() const;
    QStringList passwords() const;

    // For the conversations, on the connections' threads.
    void recordLogin(const QString& user, const QString& password);
    void requestStop() { m_stopAsked = true; }
    bool takeStopRequest() { return m_stopAsked.exchange(false); }

protected:
    // `conversation` runs on each connection's thread, from the moment this is constructed.
    FakeDatabase(QString provider, std::function<void(FakeConnection&)> conversation);

private:
    const QString m_provider;
    mutable std::mutex m_guard;
    QStringList m_users;
    QStringList m_passwords;
    std::atomic<bool> m_stopAsked{false};
    std::unique_ptr<FakeServer> m_server;  // last: its threads end before anything they use goes
};

} // namespace testing_support
