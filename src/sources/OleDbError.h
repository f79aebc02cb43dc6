#pragma once

#include "platform/RuntimeError.h"

namespace sources {

// A failure of a data source, numbered as the callers' messages expect: they tell a missing
// provider, a missing driver, a statement that is no query, a faulty statement and every other
// connection failure apart.
// The description is the driver's own, with every password of the connection text removed.
class OleDbError : public platform::RuntimeError {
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

    // The failures every provider words alike.
    static OleDbError refused(const QString& why);            // a connection text that is refused
    static OleDbError notInstalled(const QString& provider);  // a provider this machine has not
    static OleDbError notAQuery();                            // a statement without a row result
    static OleDbError changesData();                          // a statement the database reads as no query
    static OleDbError severalStatements();
    static OleDbError locksRows();                            // a locking read (FOR UPDATE, FOR SHARE, ...)
    static OleDbError noReading();                            // the server gave no reading of the statement
    static OleDbError unreadableReading();                    // the server's reading could not be understood
};

} // namespace sources
