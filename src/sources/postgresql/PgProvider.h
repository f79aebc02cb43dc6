#pragma once

#include "sources/Provider.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace sources {
struct SqlDialect;
}

namespace sources::postgresql {

class PgStatementCheck;

// The provider of PostgreSQL servers. Its driver (PgDriver) connects with exactly the libpq keywords given here:
// the text's server, database and login, and, unless stored logins are allowed, every option through which libpq
// would log in with something else given a value that does not. The session is read-only and within its times from
// its first moment (its options), every wait on the server is bounded (PgWire), and every statement is checked by
// the server's own reading of it (PgStatementCheck) before it runs, through a cursor of the read's transaction or
// the server's binary copy (PgExtendedResult). Cancel is the server's cancel request; sever() shuts the socket.
class PgProvider : public Provider {
public:
    explicit PgProvider(Session& session);
    ~PgProvider() override;

    // PostgreSQL's SQL: only ASCII blanks separate tokens and every character above U+007F belongs to a name;
    // "--" comments end at a line feed or a carriage return; "..." names, U&"..." names with Unicode escapes (and
    // UESCAPE), E'...' escapes, $tag$...$tag$ texts, nested /* */ comments; brackets are array syntax, not quotes.
    static const SqlDialect& sqlDialect();
    // The environment variables libpq reads for its options, and those it reads besides.
    static QList<QByteArray> loginVariables();
    // The variables that name libpq's password file, service file and the folder of the system's service file:
    // pointed at no file, they keep every libpq of the process from reading them (an ODBC driver's too).
    static QList<QByteArray> loginFileVariables();

    void connect() override;
    std::shared_ptr<InterruptTarget> stopRequest() override;
    // Read-only, with the settings the statement check reads as it does.
    void setUp() override;
    // As Qt's PostgreSQL driver lists them, without the schema it names the tables outside the search path with.
    QStringList tables(QSql::TableType kind) override;
    QSqlQuery read(const QString& statement, int maxRows, bool bulk) override;
    // The server's code for an undefined column, 42703.
    bool isUnknownName(const QSqlError& error) const override;
    std::unique_ptr<RowReader> stream(const QString& statement) override;

private:
    void resolveHost(QList<QByteArray>& keywords, QList<QByteArray>& values) const;
    void makeReadOnly();

    std::unique_ptr<PgStatementCheck> m_check;
};

} // namespace sources::postgresql
