/*
 * Looks up what ODBC has registered on this computer: installed drivers through the driver
 * manager, and the entries of drivers and data sources through the ODBC settings files. Failed
 * lookups give empty results rather than errors.
 */
#include "sources/odbc/OdbcDrivers.h"

#include <QByteArray>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

namespace sources::odbc {

QStringList OdbcDrivers::registered()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The version must be set before SQLDrivers is called, or the driver manager refuses the call.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The end of the list and an error both stop the loop, keeping the names read so far.
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &nameLength, attributes,
                                    sizeof attributes, &attributesLength))) {
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(name)));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

// Gives the name in its registered spelling, ignoring case and outer spaces, or an empty string
// when there is no match.
QString OdbcDrivers::find(const QString& name)
{
    for (const QString& n : registered()) {
        if (n.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return n;
    }
    return QString();
}

namespace {

// One entry of an ODBC settings file: the value of key in section, or the key names of the section (null
// separated) when key is null.
QByteArray profileEntry(const QByteArray& section, const char* key, const char* file)
{
    QByteArray out(8192, '\0');
    const int length = SQLGetPrivateProfileString(section.constData(), key, "", out.data(), int(out.size()), file);
    // Cuts off the unused zero bytes and keeps the length within the buffer: -1 becomes 0, and
    // 9000 becomes 8192.
    out.truncate(qBound(0, length, int(out.size())));
    return out;
}

} // namespace

QString OdbcDrivers::library(const QString& driver)
{
    if (driver.trimmed().isEmpty())
        return QString();
    return QString::fromUtf8(profileEntry(driver.trimmed().toUtf8(), "Driver", "odbcinst.ini")).trimmed();
}

QList<QPair<QString, QString>> OdbcDrivers::dataSource(const QString& name)
{
    QList<QPair<QString, QString>> entries;
    const QByteArray section = name.trimmed().toUtf8();
    if (section.isEmpty())
        return entries;
    // The key list comes back as one block: Driver\0Server\0 splits into Driver, Server and an
    // empty piece, which is skipped. Each remaining key then needs a lookup of its own for its
    // value.
    for (const QByteArray& key : profileEntry(section, nullptr, "odbc.ini").split('\0')) {
        if (key.trimmed().isEmpty())
            continue;
        entries.append({QString::fromUtf8(key).trimmed(),
                        QString::fromUtf8(profileEntry(section, key.constData(), "odbc.ini")).trimmed()});
    }
    return entries;
}

} // namespace sources::odbc
