#include "sources/ServerTexts.h"

#include "sources/OleDbError.h"
#include "sources/StoredLogins.h"

#include <initializer_list>

namespace sources {

namespace {

using Keys = std::initializer_list<const char*>;

const Keys ServerKeys = {"Server", "Servername", "Host", "Data Source"};
const Keys DatabaseKeys = {"Database", "Initial Catalog", "DB"};
const Keys UserKeys = {"User ID", "UID", "User", "User Name", "Username"};
const Keys PasswordKeys = {"Password", "PWD"};

} // namespace

void ServerTexts::read(const ConnectionString& text, ProviderPlan& plan)
{
    ConnectionString::splitHostPort(text.firstOf(ServerKeys), plan.host, plan.port);
    if (text.contains(QStringLiteral("Port"))) {
        bool ok = false;
        plan.port = text.value(QStringLiteral("Port")).trimmed().toInt(&ok);
        if (!ok || plan.port <= 0 || plan.port > 65535)
            throw OleDbError::refused(QStringLiteral("The port \"%1\" is not valid.").arg(text.value(QStringLiteral("Port"))));
    }
    plan.database = text.firstOf(DatabaseKeys);
    plan.user = text.firstOf(UserKeys);
    plan.password = text.firstOf(PasswordKeys);
    StoredLogins::requireOwnLogin(plan);
}

void ServerTexts::readForm(const ConnectionString& text, ConnectionForm& form)
{
    form.server = text.firstOf(ServerKeys);
    form.port = text.value(QStringLiteral("Port"));
    form.database = text.firstOf(DatabaseKeys);
    form.user = text.firstOf(UserKeys);
    form.password = text.firstOf(PasswordKeys);
}

void ServerTexts::writeForm(const ConnectionForm& form, ConnectionString& text)
{
    text.setFirst(ServerKeys, form.server);
    if (form.port.trimmed().isEmpty())
        text.remove(QStringLiteral("Port"));
    else
        text.set(QStringLiteral("Port"), form.port.trimmed());
    text.setFirst(DatabaseKeys, form.database);
    text.setFirst(UserKeys, form.user);
    text.setFirst(PasswordKeys, form.password);
}

} // namespace sources
