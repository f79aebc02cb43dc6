#pragma once

#include "platform/Variant.h"

#include <QString>

namespace platform::ado {

// Data types of fields and parameters, with the numbers that the program's rules are written in.
enum DataType : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBoolean = 11,
    adVariant = 12,
    adBigInt = 20,
    adVarChar = 200,
    adVarWChar = 202,
    adLongVarWChar = 203,
};

// One field of the current row of a recordset: its name, its column's data type and its value.
struct Field {
    QString name;
    int type = adVariant;
    Variant value;
};

} // namespace platform::ado
