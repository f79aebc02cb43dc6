#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <variant>

namespace platform {

// An untyped value as the database layer and the program pass them around:
// Empty (never set), Null (a database null), or one of a few scalar types.
class Variant {
public:
    enum class Type { Empty, Null, Bool, Int32, Double, Text, Date };

    Variant() = default;
    static Variant null();
    Variant(bool v) : m_value(v) {}
    Variant(int v) : m_value(static_cast<qint32>(v)) {}
    Variant(double v) : m_value(v) {}
    Variant(const QString& v) : m_value(v) {}
    Variant(const char* v) : m_value(QString::fromUtf8(v)) {}
    Variant(const QDateTime& v) : m_value(v) {}

    Type type() const;
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNull() const { return type() == Type::Null; }
    bool isNumeric() const;

    bool toBool() const;
    qint32 toInt() const;       // numbers are rounded half to even; Null and Empty give 0
    double toDouble() const;    // Null and Empty give 0; text is parsed in the C locale
    QString toString() const;   // Null and Empty give ""
    QDateTime toDateTime() const;

    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant& v);

    bool operator==(const Variant& other) const { return m_value == other.m_value; }

private:
    struct NullTag {
        bool operator==(const NullTag&) const { return true; }
    };
    Variant(NullTag n) : m_value(n) {}

    std::variant<std::monostate, NullTag, bool, qint32, double, QString, QDateTime> m_value;
};

} // namespace platform
