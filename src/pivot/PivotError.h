#pragma once

#include "platform/RuntimeError.h"

namespace pivot {

// A run-time error raised by the pivot engine or the pivot grid. Source is "PivotCube" or "PivotGrid".
class PivotError : public platform::RuntimeError {
public:
    enum Number : int {
        InvalidCall = 5,
        OutOfMemory = 7,
        FileAccess = 75,
        NoResults = 1017,
        Formula = 1020,
        Fail = -2147467259,          // E_FAIL
        NoPrinter = -2147417848,     // &H80010108
    };

    PivotError(int number, QString description, QString source = QStringLiteral("PivotCube"));

    // Error 5 with its standard text.
    static PivotError invalidCall(const QString& source = QStringLiteral("PivotCube"));
    // Error 75 with the reason appended to the standard text.
    static PivotError fileAccess(const QString& reason, const QString& source = QStringLiteral("PivotCube"));
    // Error 7 ("Out of memory") with what could not be done.
    static PivotError outOfMemory(const QString& detail);
    // Error 1020 with the parser's detail.
    static PivotError formula(const QString& detail);
};

} // namespace pivot
