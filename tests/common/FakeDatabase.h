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
    virtual QString connectionText(const QString& more = QStringLiteral("User ID=lumetra")) const;
    // The connections the server took; the users and the passwords (in clear) clients sent it, in order.
    int connections() const;
    // As FakeServer's: the connections whose client has not gone, and those the server began to hold.
    int openConnections() const;
    int stalls() const;
    QStringList users() const;
    QStringList passwords() const;
    // The text queries clients sent, in order, where the conversation keeps them.
    QStringList queries() const;

    // For the conversations, on the connections' threads.
    void recordLogin(const QString& user, const QString& password);
    void recordQuery(const QString& sql);
    void requestStop() { m_stopAsked = true; }
    bool takeStopRequest() { return m_stopAsked.exchange(false); }

protected:
    // `conversation` runs on each connection's thread, from the moment this is constructed; the server listens on
    // `address` of the loopback.
    FakeDatabase(QString provider, std::function<void(FakeConnection&)> conversation, const char* address = "127.0.0.1");

    // The conversation of each connection of `server`: a Conversation(connection, *server, misbehaviour).run().
    template <class Conversation, class Misbehaviour>
    static std::function<void(FakeConnection&)> conversations(FakeDatabase* server, Misbehaviour misbehaviour)
    {
        return [server, misbehaviour](FakeConnection& connection) { Conversation(connection, *server, misbehaviour).run(); };
    }

private:
    const QString m_provider;
    mutable std::mutex m_guard;
    QStringList m_users;
    QStringList m_passwords;
    QStringList m_queries;
    std::atomic<bool> m_stopAsked{false};
    std::unique_ptr<FakeServer> m_server;  // last: its threads end before anything they use goes
};

// One client's conversation with a fake database, which misbehaves in one chosen way (its Misbehaviour names
// SilentAtLogin and SilentAfterLogin among others): the login, then the client's requests until it goes.
template <class Misbehaviour>
class FakeConversation {
public:
    FakeConversation(FakeConnection& connection, FakeDatabase& server, Misbehaviour misbehaviour)
        : m_c(connection)
        , m_server(server)
        , m_misbehaviour(misbehaviour)
    {
    }
    virtual ~FakeConversation() = default;

    void run()
    {
        if (!startup())
            return;
        if (m_misbehaviour == Misbehaviour::SilentAtLogin)
            return m_c.ignoreEverything();
        if (!login())
            return;
        if (m_misbehaviour == Misbehaviour::SilentAfterLogin)
            return m_c.ignoreEverything();
        serve();
    }

protected:
    // What the client sends before the server's first answer; false where the conversation ends there.
    virtual bool startup() { return true; }
    // False where the login failed and the conversation ends.
    virtual bool login() = 0;
    virtual void serve() = 0;

    FakeConnection& m_c;
    FakeDatabase& m_server;
    const Misbehaviour m_misbehaviour;
};

} // namespace testing_support
