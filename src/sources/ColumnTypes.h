#pragma once

#include "sources/Recordset.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace sources {

// How the drivers' raw values become typed values. SQLite keeps only what a column was declared as
// (dates arrive as texts, booleans as numbers); the type codes carry that declaration.
namespace columntypes {

// The type code of a declared SQLite column type (the file providers declare their inferred types),
// adEmpty when the declaration says nothing.
int ofDeclared(const QString& declared);
// The type code of a driver's value type.
int ofMeta(const QMetaType& type);
// The raw value as its column's type declares it: date texts of date columns become QDate or
// QDateTime, numbers of boolean columns bool; everything else stays as the driver gave it.
QVariant typed(const QVariant& raw, int type);

} // namespace columntypes

} // namespace sources
