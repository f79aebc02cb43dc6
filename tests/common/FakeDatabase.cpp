/*
 * Passes port and connection counts on from the server it owns, and keeps what the conversations
 * record. Conversations write on their connections' threads while a test reads, so the lists are
 * reached under m_guard and handed out as copies.
 */
#include "common/FakeDatabase.h"

namespace testing_support {

FakeDatabase::FakeDatabase(QString provider, std::function<void(FakeConnection&)> conversation)
    : m_provider(std::move(provider))
    , m_server(std::make_unique<FakeServer>(std::move(conversation)))
{
}

FakeDatabase::~FakeDatabase() = default;

int FakeDatabase::port() const { return m_server->port(); }

QString FakeDatabase::connectionText(const QString& more) const
{
    return QStringLiteral("Provider=%1;Server=127.0.0.1;Port=%2;Database=fake;%3").arg(m_provider).arg(port()).arg(more);
}

int FakeDatabase::connections() const { return m_server->connections(); }

int FakeDatabase::openConnections() const { return m_server->openConnections(); }

int FakeDatabase::stalls() const { return m_server->stalls(); }

QStringList FakeDatabase::users() const
{
    std::lock_guard<std::mutex> lock(m_guard);
    return m_users;
}

QStringList FakeDatabase::passwords() const
{
    std::lock_guard<std::mutex> lock(m_guard);
    return m_passwords;
}

QStringList FakeDatabase::queries() const
{
    std::lock_guard<std::mutex> lock(m_guard);
    return m_queries;
}

void FakeDatabase::recordQuery(const QString& sql)
{
    std::lock_guard<std::mutex> lock(m_guard);
    m_queries.append(sql);
}

void FakeDatabase::recordLogin(const QString& user, const QString& password)
{
    // One lock covers both appends, so a reader never finds a user without its password and equal
    // positions belong to one login.
    std::lock_guard<std::mutex> lock(m_guard);
    m_users.append(user);
    m_passwords.append(password);
}

} // namespace testing_support
