#pragma once

#include "sources/Provider.h"
#include "sources/ProviderPlan.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace sources {
struct SqlDialect;
}

namespace sources::odbc {

class OdbcCancel;

// The provider of what the ODBC driver manager serves (SQL Server through FreeTDS, Access through mdbtools, Oracle,
// and any other registered driver), with the ODBC text OdbcTexts built: the connection asks for read-only access
// within its login time and opens where Cancel abandons it (OdbcConnectAttempt), every statement runs prepared,
// inside a transaction that is rolled back, with its time limit as the statement's attribute, and one that the
// driver does not describe with result columns is refused unexecuted; Cancel is the driver's own (OdbcCancel). A data source name whose database has a provider of its own is refused: through ODBC none of that
// provider's checks would hold. These sources cannot say what a statement calls, so our reading is all there is.
class OdbcProvider : public Provider {
public:
    explicit OdbcProvider(Session& session);
    ~OdbcProvider() override;

    // SQL Server's: "..." and [...] names, "]]" for "]", nested /* */ comments, batches of statements without ";";
    // the others': "...", `...` and [...] names, names quoted by the driver.
    static const SqlDialect& sqlDialect(ProviderPlan::Dialect dialect);

    void connect() override;
    // The driver's cancel of the statements that run (OdbcCancel).
    std::shared_ptr<InterruptTarget> stopRequest() override;
    // A data source that turns out to be a database with a provider of its own is refused.
    void setUp() override;
    QSqlQuery read(const QString& statement, int maxRows, bool bulk) override;
    // A driver of a file that cannot be written needs no transaction.
    bool usesTransaction() const override;
    void stopStatements() override;
    // ODBC's state for a column not found, 42S22.
    bool isUnknownName(const QSqlError& error) const override;

private:
    void refuseOwnProvidersDatabase(QSqlDatabase& db);

    std::shared_ptr<OdbcCancel> m_cancel;
    QList<QSqlQuery> m_running;  // the statements run since the first began, whose handles the cancel may use
};

} // namespace sources::odbc
