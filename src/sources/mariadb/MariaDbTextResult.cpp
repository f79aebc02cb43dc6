/*
 * Sends a query, holds its reply in client memory and decodes a cell only when it is asked for.
 * reset() has to come first: it fills m_rows and builds m_record, whose types decide how data()
 * reads each text. fetch() then points m_row and m_lengths at one row, and data() reads only that
 * row.
 */
#include "sources/mariadb/MariaDbTextResult.h"

#include "sources/mariadb/MariaDbDriver.h"
#include "sources/mariadb/MariaDbStream.h"

#include <QSqlField>

#include <mysql.h>

namespace sources::mariadb {

MariaDbTextResult::MariaDbTextResult(const QSqlDriver* driver)
    : ReadResult(driver)
{
}

MariaDbTextResult::~MariaDbTextResult() { clearRows(); }

void MariaDbTextResult::clearRows()
{
    // The row and length pointers lead into the result's own memory, so they are cleared with it.
    // mysql_free_result accepts null, so repeated calls do no harm.
    mysql_free_result(m_rows);
    m_rows = nullptr;
    m_row = nullptr;
    m_lengths = nullptr;
}

bool MariaDbTextResult::reset(const QString& query)
{
    clearRows();
    m_record.clear();
    setAt(QSql::BeforeFirstRow);
    setActive(false);
    MYSQL* mysql = MariaDbDriver::connectionOf(driver());
    if (!mysql)
        return false;
    const QByteArray sql = query.toUtf8();
    if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
        setLastError(MariaDbDriver::errorOf(mysql, QStringLiteral("Unable to execute query"), QSqlError::StatementError));
        return false;
    }
    m_rows = mysql_store_result(mysql);
    // A null result is an error only if the reply had columns; a statement such as SET has none
    // and succeeds as a non-select.
    if (!m_rows && mysql_field_count(mysql) != 0) {
        setLastError(MariaDbDriver::errorOf(mysql, QStringLiteral("Unable to store result"), QSqlError::StatementError));
        return false;
    }
    for (unsigned i = 0; m_rows && i < mysql_num_fields(m_rows); ++i) {
        const MYSQL_FIELD& f = *mysql_fetch_field_direct(m_rows, i);
        m_record.append(QSqlField(QString::fromUtf8(f.name), MariaDbStream::qtType(f)));
    }
    setSelect(m_rows != nullptr);
    setActive(true);
    return true;
}

QVariant MariaDbTextResult::data(int i)
{
    if (!m_row || i < 0 || i >= m_record.count())
        return QVariant();
    const QMetaType type = m_record.field(i).metaType();
    if (!m_row[i])
        return QVariant(type);
    // The length comes from the library because a value may contain zero bytes.
    const QByteArray bytes(m_row[i], qsizetype(m_lengths[i]));
    if (type.id() == QMetaType::QByteArray)
        return bytes;
    // Other types are converted from the text, so "42" in an int column becomes the int 42.
    QVariant value(QString::fromUtf8(bytes));
    if (type.id() != QMetaType::QString)
        value.convert(type);
    return value;
}

bool MariaDbTextResult::fetch(int i)
{
    // fetchLast() on an empty result asks for row -1 and ends here.
    if (!m_rows || i < 0 || quint64(i) >= mysql_num_rows(m_rows)) {
        setAt(QSql::AfterLastRow);
        return false;
    }
    mysql_data_seek(m_rows, quint64(i));
    m_row = mysql_fetch_row(m_rows);
    m_lengths = mysql_fetch_lengths(m_rows);
    setAt(i);
    return m_row != nullptr;
}

bool MariaDbTextResult::fetchFirst() { return fetch(0); }

bool MariaDbTextResult::fetchLast() { return fetch(size() - 1); }

int MariaDbTextResult::size() { return m_rows ? int(mysql_num_rows(m_rows)) : -1; }

void MariaDbTextResult::detachFromResultSet() { clearRows(); }

} // namespace sources::mariadb
