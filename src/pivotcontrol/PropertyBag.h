#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace pivotcontrol {

// The stored properties of one control instance as its container keeps them: values by key, keys matched
// without regard to case and held in lower case. A write stores a value only when it differs from the
// default the writer names, so that reading with the same default gives the value back.
class PropertyBag {
public:
    PropertyBag() = default;
    explicit PropertyBag(const QVariantMap& values);

    QVariant ReadProperty(const QString& name, const QVariant& defaultValue = QVariant()) const;
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue = QVariant());

    bool contains(const QString& name) const { return m_values.contains(name.toLower()); }
    const QVariantMap& values() const { return m_values; }

    // Numbers compare by value whatever their type (False equals 0), texts as texts, anything
    // else (a font's description) only against a value of its own type.
    static bool sameValue(const QVariant& a, const QVariant& b);

private:
    QVariantMap m_values;
};

} // namespace pivotcontrol
