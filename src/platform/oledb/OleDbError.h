#pragma once

#include "platform/RuntimeError.h"

namespace platform::oledb {

// A failure of a data source, numbered as the callers' messages expect: they tell a missing
// provider, a missing driver, a statement that is no query, a faulty statement and every other
// connection failure apart.
// The description is the driver's own, with every password of the connection text removed.
class OleDbError : public RuntimeError {
public:
    enum Number : int {
        ProviderFailure = -2147467259,     // cannot connect, refused connection text, driver failure
        ParameterMissing = -2147217904,    // the command holds a name the source does not know
        ErrorsInCommand = -2147217900,     // the command text cannot run
        ProviderNotFound = 3706,           // no provider for the named kind on this machine
        ClassNotRegistered = -2147221164,  // the named ODBC driver is not registered
        NotAQuery = 3704,                  // the statement returns no rows or changes data: no recordset opens
    };

    OleDbError(Number number, const QString& description);
};

} // namespace platform::oledb
