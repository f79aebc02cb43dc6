#pragma once

#include "platform/Variant.h"

#include <QList>
#include <QSqlQuery>
#include <QString>

#include <memory>

namespace sources {

class Session;

// Data type codes of result columns, as the data-source designer sorts them into dimensions and
// measures.
enum AdoType : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adDouble = 5,
    adDate = 7,
    adBoolean = 11,
    adVariant = 12,
    adBigInt = 20,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adLongVarBinary = 205,
};

struct Field {
    QString name;
    int type = adEmpty;
};

// The forward-only result of one statement. It keeps its session open while it lives; dropping
// it ends the statement's read-only transaction.
class Recordset {
public:
    Recordset(std::shared_ptr<Session> session, QSqlQuery query, int maxRecords);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    const QList<Field>& fields() const { return m_fields; }
    // The index of the field of that name (without regard to case), or -1.
    int indexOf(const QString& name) const;

    // Moves to the next row; false after the last one (or after maxRecords rows).
    bool next();
    // A value of the current row.
    platform::Variant value(int index) const;
    platform::Variant value(const QString& name) const;

    // Every remaining row, for small results.
    QList<QList<platform::Variant>> readAll();

    void close();

private:
    std::shared_ptr<Session> m_session;
    QSqlQuery m_query;
    QList<Field> m_fields;
    int m_maxRecords;
    int m_rowsRead = 0;
    bool m_open = true;
};

} // namespace sources
