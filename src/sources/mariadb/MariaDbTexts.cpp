/*
 * Ties the qmysql and qmariadb providers to the shared ServerTexts code, which does the reading
 * and writing of connection texts and forms; what is added here is the names to match, show and
 * write.
 */
#include "sources/mariadb/MariaDbTexts.h"

#include "sources/ServerTexts.h"

namespace sources::mariadb {

// The comparison is case-sensitive, so the name must arrive in lower case: "QMYSQL" is not
// matched.
bool MariaDbTexts::reads(const QString& provider)
{
    return provider == QLatin1String("qmysql") || provider == QLatin1String("qmariadb");
}

ProviderPlan MariaDbTexts::plan(const ConnectionString& text, const QString&)
{
    ProviderPlan plan;
    ServerTexts::read(text, plan);
    return plan;
}

DriverWords MariaDbTexts::odbcDrivers()
{
    return {{QStringLiteral("mariadb"), QStringLiteral("mysql")},
            {QStringLiteral("maodbc"), QStringLiteral("myodbc"), QStringLiteral("mariadb")}};
}

QList<ConnectionForm::Kind> MariaDbTexts::formKinds()
{
    return {ServerTexts::formKind(Name, QStringLiteral("MariaDB / MySQL"))};
}

bool MariaDbTexts::readForm(const ConnectionString& text, ConnectionForm& form)
{
    return ServerTexts::readForm(Name, text, form);
}

QString MariaDbTexts::writeForm(const ConnectionForm& form, ConnectionString text)
{
    return ServerTexts::writeForm(form, std::move(text), QStringLiteral("QMARIADB"));
}

} // namespace sources::mariadb
