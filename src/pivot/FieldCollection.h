#pragma once

#include "pivot/Field.h"

namespace pivot {

// Fields, RowFields, ColFields, DataFields, PageFields or HiddenFields of a cube; always live.
class FieldCollection {
    Q_GADGET
public:
    static constexpr int AllFields = -1;   // kind of the Fields collection; others are orientations

    FieldCollection() = default;

    int Count() const;
    Field Item(int index) const;
    Field Item(const QString& name) const;
    Field ItemByPosition(int position) const;
    // Fields only: removes every field and the data.
    void Clear() const;
    // Fields only: appends a field at the end of the area of orientation.
    Field Add(const QString& name, const QString& caption, int orientation) const;

    int kind() const { return m_kind; }

private:
    friend class PivotCube;
    FieldCollection(PivotCube* cube, int kind);
    PivotCube* cube() const;

    QPointer<PivotCube> m_cube;
    int m_kind = AllFields;
};

} // namespace pivot

Q_DECLARE_METATYPE(pivot::FieldCollection)
