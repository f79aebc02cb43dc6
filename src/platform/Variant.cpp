#include "platform/Variant.h"

#include "platform/VbCompat.h"

#include <QLocale>

namespace platform {

Variant Variant::null() { return Variant(NullTag{}); }

Variant::Type Variant::type() const
{
    // The numbers are the positions of the alternatives in m_value's declaration; a type added or
    // moved there has to be matched here.
    switch (m_value.index()) {
    case 0: return Type::Empty;
    case 1: return Type::Null;
    case 2: return Type::Bool;
    case 3: return Type::Int32;
    case 4: return Type::Double;
    case 5: return Type::Text;
    default: return Type::Date;
    }
}

bool Variant::isNumeric() const
{
    const Type t = type();
    return t == Type::Bool || t == Type::Int32 || t == Type::Double;
}

bool Variant::toBool() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_value);
    case Type::Int32: return std::get<qint32>(m_value) != 0;
    case Type::Double: return std::get<double>(m_value) != 0.0;
    case Type::Text: {
        // Unlike the number conversions this does not throw on odd text: "TRUE" and "-1" give
        // true, "0", "False" and "abc" give false.
        const QString t = std::get<QString>(m_value).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0.0;
    }
    default: return false;
    }
}

qint32 Variant::toInt() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_value) ? -1 : 0;
    case Type::Int32: return std::get<qint32>(m_value);
    // CLng rounds 2.5 to 2 and throws Overflow when the result does not fit 32 bits.
    case Type::Double:
    case Type::Text: return VbCompat::CLng(*this, QLocale::c());
    default: return 0;
    }
}

double Variant::toDouble() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_value) ? -1.0 : 0.0;
    case Type::Int32: return std::get<qint32>(m_value);
    case Type::Double: return std::get<double>(m_value);
    case Type::Text: return VbCompat::CDbl(*this, QLocale::c());
    case Type::Date: return VbCompat::dateToSerial(std::get<QDateTime>(m_value));
    default: return 0.0;
    }
}

QString Variant::toString() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int32: return QString::number(std::get<qint32>(m_value));
    case Type::Double: return VbCompat::CStr(std::get<double>(m_value));
    case Type::Text: return std::get<QString>(m_value);
    case Type::Date: return std::get<QDateTime>(m_value).toString(Qt::ISODate).replace(QLatin1Char('T'), QLatin1Char(' '));
    default: return QString();
    }
}

QDateTime Variant::toDateTime() const
{
    switch (type()) {
    case Type::Date: return std::get<QDateTime>(m_value);
    case Type::Int32:
    case Type::Double: return VbCompat::serialToDate(toDouble());
    case Type::Text: return VbCompat::CDate(std::get<QString>(m_value), QLocale::c());
    default: return QDateTime();
    }
}

QVariant Variant::toQVariant() const
{
    switch (type()) {
    case Type::Empty: return QVariant();
    // A QVariant holding nullptr is valid but null, which is how fromQVariant() tells a Null from
    // an Empty.
    case Type::Null: return QVariant::fromValue(nullptr);
    case Type::Bool: return QVariant(std::get<bool>(m_value));
    case Type::Int32: return QVariant(std::get<qint32>(m_value));
    case Type::Double: return QVariant(std::get<double>(m_value));
    case Type::Text: return QVariant(std::get<QString>(m_value));
    default: return QVariant(std::get<QDateTime>(m_value));
    }
}

Variant Variant::fromQVariant(const QVariant& v)
{
    // This test has to come first: an invalid QVariant also reports isNull() and would turn from
    // Empty into Null.
    if (!v.isValid())
        return Variant();
    if (v.isNull())
        return Variant::null();
    switch (v.typeId()) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return Variant(v.toInt());
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qlonglong l = v.toLongLong();
        // Whole numbers outside 32 bits go on as Double: 3000000000 becomes 3000000000.0, while
        // 70000 stays an Int32.
        if (l >= std::numeric_limits<qint32>::min() && l <= std::numeric_limits<qint32>::max())
            return Variant(static_cast<int>(l));
        return Variant(static_cast<double>(l));
    }
    case QMetaType::Double:
    case QMetaType::Float: return Variant(v.toDouble());
    case QMetaType::QDateTime: return Variant(v.toDateTime());
    case QMetaType::QDate: return Variant(v.toDate().startOfDay());
    // Any type not listed is kept as the text Qt makes of it.
    default: return Variant(v.toString());
    }
}

} // namespace platform
