#include "platform/oledb/Recordset.h"

#include "platform/oledb/OleDbError.h"
#include "platform/oledb/Session.h"

#include <QDate>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace platform::oledb {

namespace {

int typeOfMeta(const QMetaType& type)
{
    switch (type.id()) {
    case QMetaType::Bool: return adBoolean;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return adSmallInt;
    case QMetaType::Int:
    case QMetaType::UInt: return adInteger;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return adBigInt;
    case QMetaType::Double:
    case QMetaType::Float: return adDouble;
    case QMetaType::QDate: return adDBDate;
    case QMetaType::QTime: return adDBTime;
    case QMetaType::QDateTime: return adDBTimeStamp;
    case QMetaType::QString: return adVarWChar;
    case QMetaType::QByteArray: return adLongVarBinary;
    default: return adVariant;
    }
}

// SQLite keeps what a column was declared as; the file providers declare their inferred types.
int typeOfDeclared(const QString& declared)
{
    const QString d = declared.toUpper();
    if (d == QLatin1String("DATETIME"))
        return adDate;
    if (d == QLatin1String("DATE"))
        return adDBDate;
    if (d == QLatin1String("TIMESTAMP"))
        return adDBTimeStamp;
    if (d == QLatin1String("TIME"))
        return adDBTime;
    if (d.contains(QLatin1String("BOOL")))
        return adBoolean;
    if (d == QLatin1String("BIGINT"))
        return adBigInt;
    if (d.contains(QLatin1String("INT")))
        return adInteger;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")))
        return adVarWChar;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return adDouble;
    if (d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL")))
        return adNumeric;
    if (d.contains(QLatin1String("BLOB")))
        return adLongVarBinary;
    return adEmpty;
}

} // namespace

Recordset::Recordset(std::shared_ptr<Session> session, QSqlQuery query, int maxRecords)
    : m_session(std::move(session))
    , m_query(std::move(query))
    , m_maxRecords(maxRecords)
{
    sqlite3_stmt* stmt = nullptr;
    if (const QSqlResult* result = m_query.result()) {
        const QVariant h = result->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    }
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i) {
        Field f;
        f.name = record.fieldName(i);
        QString declared;
        if (stmt) {
            if (const char* d = sqlite3_column_decltype(stmt, i))
                declared = QString::fromUtf8(d);
        }
        f.type = typeOfDeclared(declared);
        if (f.type == adEmpty)
            f.type = typeOfMeta(record.field(i).metaType());
        m_fields.append(f);
    }
}

Recordset::~Recordset() { close(); }

int Recordset::indexOf(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Recordset::next()
{
    if (!m_open || (m_maxRecords > 0 && m_rowsRead >= m_maxRecords))
        return false;
    if (!m_query.next()) {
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
    switch (m_fields[index].type) {
    case adDate:
    case adDBTimeStamp:
        if (raw.typeId() == QMetaType::QString) {
            const QDateTime dt = QDateTime::fromString(raw.toString(), Qt::ISODateWithMs);
            if (dt.isValid())
                return Variant(dt);
            const QDate d = QDate::fromString(raw.toString(), Qt::ISODate);
            if (d.isValid())
                return Variant(d.startOfDay());
        }
        break;
    case adDBDate:
        if (raw.typeId() == QMetaType::QString) {
            const QDate d = QDate::fromString(raw.toString().left(10), Qt::ISODate);
            if (d.isValid())
                return Variant(d.startOfDay());
        }
        break;
    case adBoolean:
        if (raw.typeId() != QMetaType::Bool)
            return Variant(raw.toLongLong() != 0);
        break;
    default:
        break;
    }
    return Variant::fromQVariant(raw);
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
    m_open = false;
    m_query.finish();
    m_query = QSqlQuery();
    m_session->endStatement();
}

} // namespace platform::oledb
