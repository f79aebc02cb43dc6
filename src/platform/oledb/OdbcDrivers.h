#pragma once

#include <QStringList>

namespace platform::oledb {

// The ODBC drivers registered with the driver manager on this machine, by name.
class OdbcDrivers {
public:
    static QStringList registered();
    // The registered name equal to name without regard to case, or an empty text.
    static QString find(const QString& name);
};

} // namespace platform::oledb
