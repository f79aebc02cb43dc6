/*
 * Walks the rows of an executed query forward and gives each value in the type of its column. The
 * constructor settles the names and types of the fields once; next() moves to a row, and value()
 * reads from the row it reached. close() lets the query go and then reports the end of the
 * statement to the session, which counts the open ones.
 */
#include "platform/oledb/Recordset.h"

#include "platform/oledb/ColumnTypes.h"
#include "platform/oledb/OleDbError.h"
#include "platform/oledb/Session.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace platform::oledb {

Recordset::Recordset(std::shared_ptr<Session> session, QSqlQuery query, int maxRecords)
    : m_session(std::move(session))
    , m_query(std::move(query))
    , m_maxRecords(maxRecords)
{
    // Stays null unless Qt's SQLite driver serves the query; names and types then come from the Qt
    // record alone.
    sqlite3_stmt* stmt = nullptr;
    if (const QSqlResult* result = m_query.result()) {
        const QVariant h = result->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    }
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i) {
        Field f;
        // SQLite's own name of the column: the Qt driver's leaves out every double quote it holds.
        f.name = stmt ? QString::fromUtf8(sqlite3_column_name(stmt, i)) : record.fieldName(i);
        QString declared;
        if (stmt) {
            if (const char* d = sqlite3_column_decltype(stmt, i))
                declared = QString::fromUtf8(d);
        }
        f.type = columntypes::ofDeclared(declared);
        if (f.type == adEmpty)
            f.type = columntypes::ofMeta(record.field(i).metaType());
        m_fields.append(f);
    }
}

Recordset::~Recordset() { close(); }

int Recordset::indexOf(const QString& name) const
{
    // Of several columns with the same name, case ignored, the first wins: with "ID" and "id",
    // both names give 0.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Recordset::next()
{
    // A limit of 0 means none; with a limit of 2, the third call returns false without asking the
    // query.
    if (!m_open || (m_maxRecords > 0 && m_rowsRead >= m_maxRecords))
        return false;
    if (!m_query.next()) {
        // The query returns false both at its end and on failure; fail() throws, so a broken read
        // never passes for a complete one.
        if (m_query.lastError().isValid())
            m_session->fail(m_query.lastError(), true);
        return false;
    }
    ++m_rowsRead;
    return true;
}

Variant Recordset::value(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The recordset has no field number %1.").arg(index));
    const QVariant raw = m_query.value(index);
    if (raw.isNull())
        return Variant::null();
    return Variant::fromQVariant(columntypes::typed(raw, m_fields[index].type));
}

Variant Recordset::value(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw OleDbError(OleDbError::ParameterMissing,
                         QStringLiteral("The recordset has no field named \"%1\".").arg(name));
    return value(i);
}

QList<QList<Variant>> Recordset::readAll()
{
    QList<QList<Variant>> rows;
    // Starts after the current row: rows already passed by next() are left out, yet count towards
    // the limit.
    while (next()) {
        QList<Variant> row;
        for (int i = 0; i < m_fields.size(); ++i)
            row.append(value(i));
        rows.append(row);
    }
    return rows;
}

void Recordset::close()
{
    if (!m_open)
        return;
    // Cleared first, so that a second close(), such as the destructor's, does not count the
    // statement down twice.
    m_open = false;
    // The result goes before endStatement(), which may roll back the transaction it was read in.
    m_query.finish();
    m_query = QSqlQuery();
    m_session->endStatement();
}

} // namespace platform::oledb
