/*
 * Asks the ODBC driver manager for its registered drivers and matches a wanted name against that
 * list, which is read afresh at each lookup.
 */
#include "platform/oledb/OdbcDrivers.h"

#include <sql.h>
#include <sqlext.h>

namespace platform::oledb {

QStringList OdbcDrivers::registered()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The driver manager wants the ODBC version declared before the environment is used;
    // SQLDrivers fails without it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &nameLength, attributes,
                                    sizeof attributes, &attributesLength))) {
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(name)));
        // Asking for the first entry again would return the same driver for ever.
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

QString OdbcDrivers::find(const QString& name)
{
    for (const QString& n : registered()) {
        if (n.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return n;
    }
    return QString();
}

} // namespace platform::oledb
