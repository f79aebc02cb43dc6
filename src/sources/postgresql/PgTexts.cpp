#include "sources/postgresql/PgTexts.h"

#include "sources/OleDbError.h"
#include "sources/ServerTexts.h"

#include <QStringList>

namespace sources::postgresql {

bool PgTexts::reads(const QString& provider) { return provider == QLatin1String("qpsql"); }

ProviderPlan PgTexts::plan(const ConnectionString& text, const QString&)
{
    ProviderPlan plan;
    plan.dialect = ProviderPlan::Dialect::PostgreSQL;
    ServerTexts::read(text, plan);
    if (text.contains(QStringLiteral("SSLMode"))) {
        static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                          QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        plan.sslMode = text.value(QStringLiteral("SSLMode")).trimmed().toLower();
        if (!modes.contains(plan.sslMode))
            throw OleDbError::refused(QStringLiteral("The SSL mode \"%1\" is not known.").arg(text.value(QStringLiteral("SSLMode"))));
    }
    return plan;
}

QList<ConnectionForm::Kind> PgTexts::formKinds()
{
    ConnectionForm::Kind server;
    server.id = QString::fromLatin1(Name);
    server.name = QStringLiteral("PostgreSQL");
    server.fields = ConnectionForm::Server | ConnectionForm::Port | ConnectionForm::Database | ConnectionForm::User
        | ConnectionForm::Password;
    return {server};
}

bool PgTexts::readForm(const ConnectionString& text, ConnectionForm& form)
{
    form.kind = QString::fromLatin1(Name);
    ServerTexts::readForm(text, form);
    return true;
}

QString PgTexts::writeForm(const ConnectionForm& form, ConnectionString text)
{
    if (text.isEmpty())
        text.set(QStringLiteral("Provider"), QStringLiteral("QPSQL"));
    ServerTexts::writeForm(form, text);
    return text.toString();
}

} // namespace sources::postgresql
