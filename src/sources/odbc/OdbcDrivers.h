#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

namespace sources::odbc {

// The ODBC drivers registered with the driver manager on this machine, by name.
class OdbcDrivers {
public:
    static QStringList registered();
    // The registered name equal to name without regard to case, or an empty text.
    static QString find(const QString& name);
    // The library file a registered driver names (odbcinst.ini), or an empty text.
    static QString library(const QString& driver);
    // The keys and values of a data source name as the driver manager finds it (the user's odbc.ini, then the
    // system's, as unixODBC looks them up), in their order; empty when no data source has that name.
    static QList<QPair<QString, QString>> dataSource(const QString& name);
};

} // namespace sources::odbc
