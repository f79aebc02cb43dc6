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
    ConnectionForm::Kind server;
    server.id = QString::fromLatin1(Name);
    server.name = QStringLiteral("MariaDB / MySQL");
    server.fields = ConnectionForm::Server | ConnectionForm::Port | ConnectionForm::Database | ConnectionForm::User
        | ConnectionForm::Password;
    return {server};
}

bool MariaDbTexts::readForm(const ConnectionString& text, ConnectionForm& form)
{
    form.kind = QString::fromLatin1(Name);
    ServerTexts::readForm(text, form);
    return true;
}

QString MariaDbTexts::writeForm(const ConnectionForm& form, ConnectionString text)
{
    if (text.isEmpty())
        text.set(QStringLiteral("Provider"), QStringLiteral("QMARIADB"));
    ServerTexts::writeForm(form, text);
    return text.toString();
}

} // namespace sources::mariadb
