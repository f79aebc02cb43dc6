#include "sources/odbc/OdbcStatement.h"

#include "sources/ConnectionInterrupt.h"
#include "sources/OleDbError.h"
#include "sources/Session.h"
#include "sources/odbc/OdbcCancel.h"
#include "sources/odbc/OdbcThread.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

namespace sources::odbc {

using Step = OdbcThread::Step;

OdbcStatement::OdbcStatement(const Session& session, std::shared_ptr<OdbcThread> thread, std::shared_ptr<OdbcCancel> cancel,
                             const QString& statement, bool describe)
    : m_session(session)
    , m_thread(std::move(thread))
    , m_cancel(std::move(cancel))
{
    try {
        prepare(statement, describe);
        run();
    } catch (...) {
        close();
        throw;
    }
}

OdbcStatement::~OdbcStatement() { close(); }

// The statement's handle is the driver's cancel's from the moment it exists; ODBC takes the time limit as an
// attribute of that handle.
void OdbcStatement::prepare(const QString& statement, bool describe)
{
    struct Prepared {
        quint64 key = 0;
        QSqlError error;
        bool stopped = false;
        bool described = true;
    };
    const Prepared p = m_thread->call<Prepared>(
        Step::Reading, [statement, describe, cancel = m_cancel, seconds = m_session.commandTimeout()](OdbcLine& line) {
            Prepared prepared;
            auto query = std::make_unique<QSqlQuery>(line.driver->createResult());
            query->setForwardOnly(true);
            query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            if (!query->prepare(statement)) {
                prepared.error = query->lastError();
                return prepared;
            }
            void* handle = OdbcLine::handle(query->result()->handle());
            if (handle && !cancel->run(handle)) {
                prepared.stopped = true;
                return prepared;
            }
            prepared.key = ++line.lastKey;
            line.statements.emplace(prepared.key, std::move(query));
            if (handle && seconds > 0)
                SQLSetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
            SQLSMALLINT columns = 0;
            prepared.described = !describe || (handle && SQL_SUCCEEDED(SQLNumResultCols(handle, &columns)) && columns > 0);
            return prepared;
        });
    m_key = p.key;
    if (p.stopped)
        throw OleDbError(OleDbError::ProviderFailure, ConnectionInterrupt::stoppedText());
    if (p.error.isValid())
        m_session.fail(p.error, true);
    if (!p.described)
        throw OleDbError::notAQuery();
}

void OdbcStatement::run()
{
    struct Ran {
        QSqlError error;
        bool select = false;
        QSqlRecord record;
    };
    const Ran ran = m_thread->call<Ran>(Step::Rows, [key = m_key](OdbcLine& line) {
        QSqlQuery& query = *line.statements.at(key);
        Ran r;
        if (!query.exec()) {
            r.error = query.lastError();
            return r;
        }
        r.select = query.isSelect();
        r.record = query.record();
        return r;
    });
    if (ran.error.isValid())
        m_session.fail(ran.error, true);
    if (!ran.select)
        throw OleDbError::notAQuery();
    m_record = ran.record;
}

QList<QList<QVariant>> OdbcStatement::fetch(int count)
{
    if (m_failure.isValid())
        m_session.fail(m_failure, true);
    if (m_last || count <= 0)
        return {};
    struct Fetched {
        QList<QList<QVariant>> rows;
        bool last = false;
        QSqlError error;
    };
    Fetched f = m_thread->call<Fetched>(Step::Rows, [key = m_key, count, columns = m_record.count()](OdbcLine& line) {
        QSqlQuery& query = *line.statements.at(key);
        Fetched fetched;
        while (fetched.rows.size() < count) {
            if (!query.next()) {
                fetched.last = true;
                fetched.error = query.lastError();
                break;
            }
            QList<QVariant> row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(query.value(i));
            fetched.rows.append(std::move(row));
        }
        return fetched;
    });
    m_last = f.last;
    if (f.error.isValid()) {
        if (f.rows.isEmpty())
            m_session.fail(f.error, true);
        m_failure = f.error;
    }
    return std::move(f.rows);
}

// Once the driver's cancel no longer uses its handle; a close that does not end in time leaves the connection.
void OdbcStatement::close() noexcept
{
    if (m_key == 0)
        return;
    try {
        m_thread->call<bool>(Step::Reply, [key = m_key, cancel = m_cancel](OdbcLine& line) {
            const auto found = line.statements.find(key);
            if (found != line.statements.end()) {
                cancel->release(OdbcLine::handle(found->second->result()->handle()));
                found->second->finish();
                line.statements.erase(found);
            }
            return true;
        });
    } catch (...) {
        // A connection left behind closes its statements with itself.
    }
    m_key = 0;
}

} // namespace sources::odbc
