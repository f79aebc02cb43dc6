#pragma once

#include "pivot/DataItem.h"

namespace pivot {

// DataItems (all), HiddenItems or VisibleItems of a field, live, in item order.
class ItemCollection {
    Q_GADGET
public:
    enum Subset { All, HiddenOnly, VisibleOnly };

    ItemCollection() = default;

    int Count() const;
    DataItem Item(int index) const;
    DataItem Item(const QString& name) const;

private:
    friend class Field;
    ItemCollection(PivotCube* cube, int field, quint64 gen, Subset subset);

    QPointer<PivotCube> m_cube;
    int m_field = -1;
    quint64 m_gen = 0;
    Subset m_subset = All;
};

} // namespace pivot

Q_DECLARE_METATYPE(pivot::ItemCollection)
