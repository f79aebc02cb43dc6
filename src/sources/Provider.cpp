/*
 * Holds the defaults a provider inherits where its database needs nothing of its own, and the two
 * steps, prepared() and then run(), from which a provider can build its read(). A driver's error
 * in either step goes to the session's fail().
 */
#include "sources/Provider.h"

#include "sources/ColumnTypes.h"
#include "sources/OleDbError.h"
#include "sources/QueryRows.h"
#include "sources/Session.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlRecord>

namespace sources {

Provider::Provider(Session& session)
    : m_session(session)
{
}

Provider::~Provider() = default;

void Provider::setUp() {}

int Provider::serverVersion() const { return 0; }

QStringList Provider::tables(QSql::TableType kind) { return m_session.database().tables(kind); }

std::unique_ptr<RowReader> Provider::stream(const QString& statement)
{
    // The 0 lifts the row limit, and read() is the provider's own, so its server checks hold for a
    // bulk read too.
    return std::make_unique<QueryRows>(m_session, read(statement, 0, true));
}

QList<Field> Provider::fields(const QSqlQuery& query) const
{
    QList<Field> fields;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        fields.append(Field{record.fieldName(i), columntypes::ofMeta(record.field(i).metaType())});
    return fields;
}

bool Provider::usesTransaction() const { return true; }

void Provider::startStatements() {}

void Provider::stopStatements() {}

void Provider::rollback() { m_session.database().rollback(); }

void Provider::explain(const QSqlError&, bool) const {}

bool Provider::isLostConnection(const QSqlError& error) const { return error.type() == QSqlError::ConnectionError; }

bool Provider::isUnknownName(const QSqlError&) const { return false; }

QSqlQuery Provider::prepared(const QString& statement) const
{
    QSqlQuery query(m_session.database());
    // Has to be set before the query runs; Qt does not support changing it afterwards.
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query.prepare(statement))
        m_session.fail(query.lastError(), true);
    return query;
}

void Provider::run(QSqlQuery& query) const
{
    if (!query.exec())
        m_session.fail(query.lastError(), true);
    // Qt can tell this once the statement has run, so undoing what a refused one changed is left
    // to rollback().
    if (!query.isSelect())
        throw OleDbError::notAQuery();
}

} // namespace sources
