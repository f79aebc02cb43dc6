#include "sources/StoredLogins.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "sources/OleDbError.h"
#include "sources/ProviderPlan.h"
#include "sources/ProviderRegistry.h"

#include <QByteArray>
#include <QRegularExpression>

namespace sources {

bool StoredLogins::allowed()
{
    // The settings file and its one section, as the shell reads them; a package never writes there.
    const platform::IniFile settings(platform::ProgramFolder::filePath(QStringLiteral("Lumetra.ini")));
    return settings.read(QStringLiteral("Lumetra Dorodado Zarodoriruzo"), QString::fromLatin1(Key)).trimmed()
        == QLatin1String("1");
}

void StoredLogins::requireOwnLogin(const ProviderPlan& plan)
{
    // The MariaDB client loads the connection plugin that a server of the form "name://" names.
    if (plan.host.contains(QLatin1String("://")))
        throw OleDbError::refused(QStringLiteral("The server \"%1\" is not a host name or address.").arg(plan.host));
    if (allowed())
        return;
    static const QRegularExpression address(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    if (plan.host.isEmpty())
        throw OleDbError::refused(
            QStringLiteral("The connection text names no server; a data source reaches its server over the network."));
    if (!address.match(plan.host).hasMatch())
        throw OleDbError::refused(QStringLiteral("The server \"%1\" is not a host name or address; a data source reaches "
                                                 "its server over the network.")
                                      .arg(plan.host));
    if (plan.user.trimmed().isEmpty())
        throw OleDbError::refused(QStringLiteral("The connection text names no user; a data source logs in only with the "
                                                 "user and password its connection text carries."));
}

void StoredLogins::forgetOutsideLogins()
{
    if (allowed())
        return;
    for (const QByteArray& name : ProviderRegistry::loginVariables())
        qunsetenv(name.constData());
    // Libraries the program does not drive itself (an ODBC driver's libpq) would fall back on the home folder's
    // files: named files that do not exist, they find none.
    for (const QByteArray& name : ProviderRegistry::loginFileVariables())
        qputenv(name.constData(), NoFile);
    // Empty caches that live in this process alone: GSSAPI finds no ticket and no key to log in with.
    qputenv("KRB5CCNAME", "MEMORY:lumetra-no-tickets");
    qputenv("KRB5_CLIENT_KTNAME", "MEMORY:lumetra-no-keys");
}

} // namespace sources
