/*
 * Translates between a connection text, the plan a provider connects with and the wizard's form.
 * The same key lists serve read(), readForm() and writeForm(), so a spelling added to a list is
 * understood in all three directions.
 */
#include "sources/ServerTexts.h"

#include "sources/OleDbError.h"
#include "sources/StoredLogins.h"

#include <initializer_list>

namespace sources {

namespace {

using Keys = std::initializer_list<const char*>;

// Order matters: a value that has no key in the text yet is written under the first one.
const Keys ServerKeys = {"Server", "Servername", "Host", "Data Source"};
const Keys DatabaseKeys = {"Database", "Initial Catalog", "DB"};
const Keys UserKeys = {"User ID", "UID", "User", "User Name", "Username"};
const Keys PasswordKeys = {"Password", "PWD"};

} // namespace

void ServerTexts::read(const ConnectionString& text, ProviderPlan& plan)
{
    ConnectionString::splitHostPort(text.firstOf(ServerKeys), plan.host, plan.port);
    // Read after the server's text, so a Port key overrides a port that splitHostPort() stored. "
    // 5432 " passes once trimmed; 0, 65536 and "abc" are refused.
    if (text.contains(QStringLiteral("Port"))) {
        bool ok = false;
        plan.port = text.value(QStringLiteral("Port")).trimmed().toInt(&ok);
        if (!ok || plan.port <= 0 || plan.port > 65535)
            throw OleDbError::refused(QStringLiteral("The port \"%1\" is not valid.").arg(text.value(QStringLiteral("Port"))));
    }
    plan.database = text.firstOf(DatabaseKeys);
    plan.user = text.firstOf(UserKeys);
    plan.password = text.firstOf(PasswordKeys);
    // Comes last because it judges the filled plan.
    StoredLogins::requireOwnLogin(plan);
}

ConnectionForm::Kind ServerTexts::formKind(const char* id, const QString& name)
{
    ConnectionForm::Kind server;
    server.id = QString::fromLatin1(id);
    server.name = name;
    server.fields = ConnectionForm::Server | ConnectionForm::Port | ConnectionForm::Database | ConnectionForm::User
        | ConnectionForm::Password;
    return server;
}

bool ServerTexts::readForm(const char* kind, const ConnectionString& text, ConnectionForm& form)
{
    form.kind = QString::fromLatin1(kind);
    form.server = text.firstOf(ServerKeys);
    // The port is copied unchecked, so the form can show a text that read() would refuse.
    form.port = text.value(QStringLiteral("Port"));
    form.database = text.firstOf(DatabaseKeys);
    form.user = text.firstOf(UserKeys);
    form.password = text.firstOf(PasswordKeys);
    return true;
}

QString ServerTexts::writeForm(const ConnectionForm& form, ConnectionString text, const QString& provider)
{
    if (text.isEmpty())
        text.set(QStringLiteral("Provider"), provider);
    text.setFirst(ServerKeys, form.server);
    // A blank port removes the key, since read() parses the value of a Port key it finds and a
    // blank is no number.
    if (form.port.trimmed().isEmpty())
        text.remove(QStringLiteral("Port"));
    else
        text.set(QStringLiteral("Port"), form.port.trimmed());
    text.setFirst(DatabaseKeys, form.database);
    text.setFirst(UserKeys, form.user);
    text.setFirst(PasswordKeys, form.password);
    return text.toString();
}

} // namespace sources
