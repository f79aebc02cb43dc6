#pragma once

#include "pivot/Field.h"

#include <QMetaType>
#include <QtGlobal>

namespace pivotgrid {

// What lies under a point of the grid. Kind: 0 nothing, 1 data cell, 2 column heading, 3 row heading,
// 4 column-field button, 5 row-field button, 6 page-field button. Level is the heading level hit (1-based).
struct HitRecord {
    enum Kinds : int { Nothing = 0, DataCell = 1, ColumnHeading = 2, RowHeading = 3,
                       ColumnFieldButton = 4, RowFieldButton = 5, PageFieldButton = 6 };

    int Kind = Nothing;
    qint32 Row = -1;
    qint32 Column = -1;
    pivot::Field Field;
    int Level = 0;
};

} // namespace pivotgrid

Q_DECLARE_METATYPE(pivotgrid::HitRecord)
