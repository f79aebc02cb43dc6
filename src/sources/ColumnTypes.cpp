/*
 * Translates declared column types and Qt value types into the ad* type codes, and converts raw
 * driver values according to such a code. The functions keep no state and throw nothing of their
 * own: an unknown type gets a fallback code, and a date text that cannot be parsed comes back
 * unchanged.
 */
#include "sources/ColumnTypes.h"

#include <QDate>
#include <QDateTime>

namespace sources::columntypes {

// Unsigned types share the code of the signed type, so the code does not tell the range: a UInt of
// 4000000000 is still adInteger.
int ofMeta(const QMetaType& type)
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

int ofDeclared(const QString& declared)
{
    const QString d = declared.toUpper();
    // The date and time names must match whole, in any letter case; the tests with contains()
    // further down also accept lengths and longer names.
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
    // Has to come before the "INT" test, which BIGINT would also pass and so become adInteger.
    if (d == QLatin1String("BIGINT"))
        return adBigInt;
    if (d.contains(QLatin1String("INT")))
        return adInteger;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")))
        return adVarWChar;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return adDouble;
    // DECIMAL(10,2) matches by its name alone; precision and scale are not carried in the code.
    if (d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL")))
        return adNumeric;
    if (d.contains(QLatin1String("BLOB")))
        return adLongVarBinary;
    return adEmpty;
}

QVariant typed(const QVariant& raw, int type)
{
    // Nulls leave before the switch, since a null number in a boolean column would otherwise turn
    // into false.
    if (raw.isNull())
        return raw;
    switch (type) {
    case adDate:
    case adDBTimeStamp:
        if (raw.typeId() == QMetaType::QString) {
            const QDateTime dt = QDateTime::fromString(raw.toString(), Qt::ISODateWithMs);
            if (dt.isValid())
                return dt;
            const QDate d = QDate::fromString(raw.toString(), Qt::ISODate);
            if (d.isValid())
                return d;
        }
        break;
    case adDBDate:
        if (raw.typeId() == QMetaType::QString) {
            // Only the first ten characters count, so "2024-03-05 00:00:00" becomes the date
            // 2024-03-05.
            const QDate d = QDate::fromString(raw.toString().left(10), Qt::ISODate);
            if (d.isValid())
                return d;
        }
        break;
    case adBoolean:
        // Any number other than zero is true, -1 as well as 1.
        if (raw.typeId() != QMetaType::Bool)
            return raw.toLongLong() != 0;
        break;
    default:
        break;
    }
    return raw;
}

} // namespace sources::columntypes
