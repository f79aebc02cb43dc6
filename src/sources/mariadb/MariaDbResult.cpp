/*
 * Drains the stream into held rows within the constructor, so a result exists only when its read
 * succeeded.
 */
#include "sources/mariadb/MariaDbResult.h"

#include "sources/OleDbError.h"
#include "sources/mariadb/MariaDbStream.h"
#include "sources/mariadb/MariaDbWire.h"

#include <QSqlField>

namespace sources::mariadb {

MariaDbResult::MariaDbResult(const QSqlDriver* driver, std::unique_ptr<MariaDbStream> stream, MariaDbWire* wire,
                             int rowLimit)
    : HeldRowsResult(driver, QSqlRecord(), {})
{
    for (int i = 0; i < stream->fields().size(); ++i)
        m_record.append(QSqlField(stream->fields()[i].name, stream->type(i)));
    // Zero or less means no limit; with a limit of 2, the size test fails before a third next() is
    // asked for.
    while ((rowLimit <= 0 || m_rows.size() < rowLimit) && stream->next()) {
        QList<QVariant> row;
        for (int i = 0; i < m_record.count(); ++i)
            row.append(stream->value(i));
        m_rows.append(row);
    }
    // The stream goes before the wire is asked, so that a cut-off while the statement ends fails
    // the read too.
    stream.reset();
    if (wire && wire->isCutOff())
        throw OleDbError(OleDbError::ProviderFailure, wire->failure());
    setSelect(true);
    setActive(true);
}

MariaDbResult::~MariaDbResult() = default;

} // namespace sources::mariadb
