/*
 * Presents a connection that lives on an OdbcThread as an ordinary QSqlDriver. Begin and rollback
 * share transaction(), which runs the real driver's call on that thread and carries its error
 * back; close() goes through the same thread and marks this object closed.
 */
#include "sources/odbc/OdbcDriver.h"

#include "sources/HeldRowsResult.h"
#include "sources/OleDbError.h"
#include "sources/odbc/OdbcThread.h"

#include <QSqlError>
#include <QSqlRecord>

namespace sources::odbc {

OdbcDriver::OdbcDriver(std::shared_ptr<OdbcThread> thread, QChar quote)
    : m_thread(std::move(thread))
    , m_quote(quote)
{
    setOpen(true);
}

OdbcDriver::~OdbcDriver() = default;

bool OdbcDriver::hasFeature(DriverFeature feature) const
{
    return feature == Transactions || feature == PreparedQueries || feature == Unicode;
}

// The arguments are ignored; the answer is just whether close() has been called yet.
bool OdbcDriver::open(const QString&, const QString&, const QString&, const QString&, int, const QString&) { return isOpen(); }

void OdbcDriver::close()
{
    if (!isOpen())
        return;
    m_thread->close();
    setOpen(false);
}

QSqlResult* OdbcDriver::createResult() const { return new HeldRowsResult(this, QSqlRecord(), {}); }

bool OdbcDriver::transaction(bool begin)
{
    if (!isOpen())
        return false;
    try {
        // The error is returned by value, so the line's driver is touched only inside the call; an
        // invalid QSqlError means success.
        const QSqlError error = m_thread->call<QSqlError>(OdbcThread::Step::Reply, [begin](OdbcLine& line) {
            const bool done = begin ? line.driver->beginTransaction() : line.driver->rollbackTransaction();
            return done ? QSqlError() : line.driver->lastError();
        });
        setLastError(error);
        return !error.isValid();
    } catch (const OleDbError& e) {
        // Callers of QSqlDriver expect false and lastError(), so the exception stops here.
        setLastError(QSqlError(QString(), e.description(), QSqlError::ConnectionError));
        return false;
    }
}

bool OdbcDriver::beginTransaction() { return transaction(true); }

bool OdbcDriver::commitTransaction() { return false; }

bool OdbcDriver::rollbackTransaction() { return transaction(false); }

QString OdbcDriver::escapeIdentifier(const QString& identifier, IdentifierType) const
{
    // ODBC drivers report a space when they do not support quoting, so the name is then left as it
    // is.
    if (m_quote.isNull() || m_quote.isSpace())
        return identifier;
    QString inner = identifier;
    // With the quote ", the name a"b becomes "a""b".
    inner.replace(m_quote, QString(2, m_quote));
    return m_quote + inner + m_quote;
}

} // namespace sources::odbc
