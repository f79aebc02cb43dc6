#include "platform/oledb/StoredLogins.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <QByteArray>

#include <libpq-fe.h>

namespace platform::oledb {

bool StoredLogins::allowed()
{
    // The settings file and its one section, as the shell reads them; a package never writes there.
    const IniFile settings(ProgramFolder::filePath(QStringLiteral("Lumetra.ini")));
    return settings.read(QStringLiteral("Lumetra Dorodado Zarodoriruzo"), QString::fromLatin1(Key)).trimmed()
        == QLatin1String("1");
}

void StoredLogins::forgetOutsideLogins()
{
    if (allowed())
        return;
    // Every variable libpq reads for an option, as its own table of options names them, and those it reads
    // besides: the service file's place and the system folder that holds one.
    QList<QByteArray> names = {"PGSERVICEFILE", "PGSYSCONFDIR", "MYSQL_PWD", "MYSQL_HOST", "MYSQL_TCP_PORT",
                               "MYSQL_UNIX_PORT", "MARIADB_UNIX_PORT", "MYSQL_HOME", "MARIADB_HOME"};
    if (PQconninfoOption* options = PQconndefaults()) {
        for (const PQconninfoOption* o = options; o->keyword; ++o)
            if (o->envvar)
                names.append(QByteArray(o->envvar));
        PQconninfoFree(options);
    }
    for (const QByteArray& name : names)
        qunsetenv(name.constData());
    // Empty caches that live in this process alone: GSSAPI finds no ticket and no key to log in with.
    qputenv("KRB5CCNAME", "MEMORY:lumetra-no-tickets");
    qputenv("KRB5_CLIENT_KTNAME", "MEMORY:lumetra-no-keys");
}

} // namespace platform::oledb
