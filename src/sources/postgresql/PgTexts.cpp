/*
 * Turns the parsed connection text of a PostgreSQL source into a provider plan, and converts
 * between such texts and the connection form. The reading and writing go through ServerTexts,
 * which gets this provider's name, display label or driver name. Only the SSL mode is interpreted
 * here, on top of the plan ServerTexts has filled.
 */
#include "sources/postgresql/PgTexts.h"

#include "sources/OleDbError.h"
#include "sources/ServerTexts.h"

#include <QStringList>

namespace sources::postgresql {

bool PgTexts::reads(const QString& provider) { return provider == QLatin1String("qpsql"); }

ProviderPlan PgTexts::plan(const ConnectionString& text, const QString&)
{
    ProviderPlan plan;
    ServerTexts::read(text, plan);
    if (text.contains(QStringLiteral("SSLMode"))) {
        static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                          QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        // Trimming and lower-casing come before the lookup, so " Require " passes as "require",
        // while the refusal quotes the value as it was written.
        plan.sslMode = text.value(QStringLiteral("SSLMode")).trimmed().toLower();
        if (!modes.contains(plan.sslMode))
            throw OleDbError::refused(QStringLiteral("The SSL mode \"%1\" is not known.").arg(text.value(QStringLiteral("SSLMode"))));
    }
    return plan;
}

DriverWords PgTexts::odbcDrivers()
{
    return {{QStringLiteral("postgres")},
            {QStringLiteral("psqlodbc"), QStringLiteral("postgres")}};
}

QList<ConnectionForm::Kind> PgTexts::formKinds()
{
    return {ServerTexts::formKind(Name, QStringLiteral("PostgreSQL"))};
}

bool PgTexts::readForm(const ConnectionString& text, ConnectionForm& form)
{
    return ServerTexts::readForm(Name, text, form);
}

QString PgTexts::writeForm(const ConnectionForm& form, ConnectionString text)
{
    return ServerTexts::writeForm(form, std::move(text), QStringLiteral("QPSQL"));
}

} // namespace sources::postgresql
