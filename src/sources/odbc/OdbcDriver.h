#pragma once

#include <QSqlDriver>

#include <memory>

namespace sources::odbc {

class OdbcThread;

// The session's Qt driver of an ODBC connection, open from the start: its calls run on the connection's thread
// (OdbcThread), each within its time (a transaction's begin and rollback, the close). A wait that ends first fails
// the call with its reason as the driver's last error. Names are quoted with the driver's identifier quote.
class OdbcDriver : public QSqlDriver {
public:
    // quote: the driver's identifier quote, null where it has none.
    OdbcDriver(std::shared_ptr<OdbcThread> thread, QChar quote);
    ~OdbcDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    // The connection is opened on its thread before this driver exists.
    bool open(const QString&, const QString&, const QString&, const QString&, int, const QString&) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    // A read commits nothing.
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    // The whole name between the quotes, a quote in it doubled.
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;

private:
    // Begins or rolls back the transaction on the thread.
    bool transaction(bool begin);

    std::shared_ptr<OdbcThread> m_thread;
    QChar m_quote;
};

} // namespace sources::odbc
