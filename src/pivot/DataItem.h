#pragma once

#include <QMetaType>
#include <QPointer>
#include <QString>

#include <cstdint>

namespace pivot {

class PivotCube;

// One item (distinct value) of a dimension field: a small value handle into the cube.
// Handles become invalid when the cube's items are rebuilt (Load, AddRow, Clear); using one then throws.
class DataItem {
    Q_GADGET
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
public:
    DataItem() = default;

    bool isNull() const { return m_cube.isNull(); }
    QString Name() const;
    QString Caption() const;
    void setCaption(const QString& caption) const;
    bool Visible() const;
    void setVisible(bool visible) const;

    int fieldId() const { return m_field; }
    std::uint32_t code() const { return m_code; }
    bool operator==(const DataItem& o) const;

private:
    friend class PivotCube;
    DataItem(PivotCube* cube, int field, std::uint32_t code, quint64 gen);

    QPointer<PivotCube> m_cube;
    int m_field = -1;
    std::uint32_t m_code = 0;
    quint64 m_gen = 0;
};

} // namespace pivot

Q_DECLARE_METATYPE(pivot::DataItem)
