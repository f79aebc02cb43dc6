#pragma once

#include "sources/Provider.h"

#include <QSqlQuery>
#include <QStringList>

#include <memory>

namespace sources {
struct SqlDialect;
}

namespace sources::odbc {

class OdbcCancel;
class OdbcStatement;
class OdbcThread;

// The provider of what the ODBC driver manager serves (SQL Server through FreeTDS, Access through mdbtools, Oracle,
// and any other registered driver), with the ODBC text OdbcTexts built. The connection lives on a thread of its own
// (OdbcThread), where every call that waits on the server runs while the session waits for it within its time and
// until Cancel: the connect (read-only, within the driver's own login time as well), the set-up, the transaction,
// each statement, its rows, the rollback and the disconnect. Every statement runs prepared, inside a transaction that
// is rolled back, with its time limit as the statement's attribute, and one that the driver does not describe with
// result columns is refused unexecuted; Cancel is the driver's own (OdbcCancel). A data source name whose database
// has a provider of its own is refused: through ODBC none of that provider's checks would hold. These sources cannot
// say what a statement calls, so our reading is all there is.
class OdbcProvider : public Provider {
public:
    explicit OdbcProvider(Session& session);
    ~OdbcProvider() override;

    // The SQL of the drivers it serves: "...", `...` and [...] names, names quoted by the driver; SQL Server's (its
    // plans name it): "..." and [...] names, "]]" for "]", nested /* */ comments, batches of statements without ";".
    static const SqlDialect& sqlDialect();
    static const SqlDialect& sqlServerDialect();

    void connect() override;
    // The driver's cancel of the statements that run (OdbcCancel).
    std::shared_ptr<InterruptTarget> stopRequest() override;
    // A data source that turns out to be a database with a provider of its own is refused.
    void setUp() override;
    QStringList tables(QSql::TableType kind) override;
    // The rows, at most maxRows, are all fetched before this returns.
    QSqlQuery read(const QString& statement, int maxRows, bool bulk) override;
    std::unique_ptr<RowReader> stream(const QString& statement) override;
    // A driver of a file that cannot be written needs no transaction.
    bool usesTransaction() const override;
    // ODBC's state for a column not found, 42S22.
    bool isUnknownName(const QSqlError& error) const override;

private:
    void refuseOwnProvidersDatabase();
    std::unique_ptr<OdbcStatement> statement(const QString& text) const;

    std::shared_ptr<OdbcCancel> m_cancel;
    std::shared_ptr<OdbcThread> m_thread;
};

} // namespace sources::odbc
