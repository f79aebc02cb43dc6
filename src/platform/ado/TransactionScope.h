#pragma once

#include <QString>

#include <memory>

namespace platform::ado {

class Connection;

// All-or-nothing scope for a group of writes: a savepoint, released by commit() and rolled
// back when the scope ends without it (also on an exception). Nests inside an open transaction.
// Keeps the connection alive; when the connection was closed meanwhile, SQLite has already
// undone the savepoint and the scope does nothing more.
class TransactionScope {
public:
    explicit TransactionScope(Connection& connection);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    void commit();
    void rollback();

private:
    std::shared_ptr<Connection> m_connection;
    QString m_name;
    bool m_active = true;
};

} // namespace platform::ado
