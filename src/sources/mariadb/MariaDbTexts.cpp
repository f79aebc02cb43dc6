#include "sources/mariadb/MariaDbTexts.h"

#include "sources/ServerTexts.h"

namespace sources::mariadb {

bool MariaDbTexts::reads(const QString& provider)
{
    return provider == QLatin1String("qmysql") || provider == QLatin1String("qmariadb");
}

ProviderPlan MariaDbTexts::plan(const ConnectionString& text, const QString&)
{
    ProviderPlan plan;
    plan.dialect = ProviderPlan::Dialect::MariaDB;
    ServerTexts::read(text, plan);
    return plan;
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
