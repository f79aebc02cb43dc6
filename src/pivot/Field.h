/*
 * Declares a small copyable handle that names a field by cube, id and generation and holds none of
 * the field's data. Property calls reach the definition kept by the cube, so copies of a handle
 * act on the same field. Item collections are made from the same three values.
 */
#pragma once

#include "pivot/ItemCollection.h"

#include <QMetaType>
#include <QPointer>
#include <QString>

namespace pivot {

class PivotCube;
// Declared only, since the header uses it just as a reference; code that reads its members needs
// the full definition.
struct FieldDef;

// A field of a cube: a value handle that stays valid across moves and becomes invalid at Fields.Clear().
// A null handle stands for "no field".
class Field {
    Q_GADGET
public:
    Field() = default;

    // Does not compare generations, so a handle left over from an earlier generation is still not
    // null.
    bool isNull() const { return m_cube.isNull() || m_id < 0; }
    int fieldId() const { return m_id; }
    PivotCube* cube() const;

    QString Name() const;
    // Setters are const because they change the cube's definition and leave the handle as it is.
    void setName(const QString& v) const;
    QString Caption() const;
    void setCaption(const QString& v) const;
    QString VarName() const;
    void setVarName(const QString& v) const;
    int Orientation() const;
    void setOrientation(int v) const;
    int Position() const;
    void setPosition(int v) const;
    bool Visible() const;
    void setVisible(bool v) const;
    int Width() const;
    void setWidth(int v) const;
    bool Expanded() const;
    void setExpanded(bool v) const;
    bool GroupFooterVisible() const;
    void setGroupFooterVisible(bool v) const;
    QString GroupFooterCaption() const;
    void setGroupFooterCaption(const QString& v) const;
    int RankStyle() const;
    void setRankStyle(int v) const;
    int RankOn() const;
    void setRankOn(int v) const;
    int SortType() const;
    void setSortType(int v) const;
    int DataType() const;
    void setDataType(int v) const;
    int AggregateFunc() const;
    void setAggregateFunc(int v) const;
    QString NumberFormat() const;
    void setNumberFormat(const QString& v) const;
    int DisplayAs() const;
    void setDisplayAs(int v) const;
    bool Calculated() const;
    void setCalculated(bool v) const;
    // Footer types and expressions are kept per data field, with dataVarName as the key.
    int GroupFooterType(const QString& dataVarName) const;
    void setGroupFooterType(const QString& dataVarName, int v) const;
    QString GroupFooterExpression(const QString& dataVarName) const;
    void setGroupFooterExpression(const QString& dataVarName, const QString& v) const;

    ItemCollection DataItems() const;
    ItemCollection HiddenItems() const;
    ItemCollection VisibleItems() const;

    bool operator==(const Field& o) const;
    bool operator!=(const Field& o) const { return !(*this == o); }

private:
    friend class PivotCube;
    friend class FieldCollection;
    Field(PivotCube* cube, int id, quint64 gen);
    const FieldDef& def() const;

    // Becomes null by itself when the cube is destroyed, which is how a handle that outlives its
    // cube is noticed.
    QPointer<PivotCube> m_cube;
    int m_id = -1;
    quint64 m_gen = 0;
};

} // namespace pivot

Q_DECLARE_METATYPE(pivot::Field)
