#pragma once

#include "sources/postgresql/PgWire.h"

#include <QByteArray>
#include <QList>
#include <QSqlDriver>

struct pg_conn;

namespace sources::postgresql {

// The Qt SQL driver of a PostgreSQL source session: it opens its connection itself, with exactly the libpq
// keywords it is given and through PgWire, so that the connection's every wait is bounded from the first byte on
// (Qt's own driver connects and runs its statements with libpq's blocking calls). Its results are
// PgExtendedResult's; the transaction and the catalog list run through the wire too.
class PgDriver : public QSqlDriver {
public:
    // wake: a descriptor that polls readable once the session is interrupted (ConnectionInterrupt), -1 for none.
    PgDriver(QList<QByteArray> keywords, QList<QByteArray> values, const WireLimits& limits, int wake);
    ~PgDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    // Connects with the keywords given at construction; the arguments, which QSqlDatabase passes, are not used.
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& options) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    // As Qt's PostgreSQL driver lists them: names outside the schema "public" with their schema. A failure leaves
    // the list empty and sets the driver's last error.
    QStringList tables(QSql::TableType type) const override;
    QVariant handle() const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;

private:
    bool command(const char* sql, const QString& what);
    bool appendNames(const char* where, QStringList& names) const;

    QList<QByteArray> m_keywords;
    QList<QByteArray> m_values;
    WireLimits m_limits;
    int m_wake;
    pg_conn* m_conn = nullptr;
};

} // namespace sources::postgresql
