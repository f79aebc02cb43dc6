#include "sources/ProviderRegistry.h"

#include "sources/OleDbError.h"
#include "sources/files/FileTexts.h"
#include "sources/files/TableLoader.h"
#include "sources/mariadb/MariaDbProvider.h"
#include "sources/mariadb/MariaDbTexts.h"
#include "sources/odbc/OdbcProvider.h"
#include "sources/odbc/OdbcTexts.h"
#include "sources/postgresql/PgProvider.h"
#include "sources/postgresql/PgTexts.h"
#include "sources/sqlite/SqliteProvider.h"
#include "sources/sqlite/SqliteTexts.h"

namespace sources {

namespace {

// One provider's texts, as the registry finds them: the name it goes by, and its functions.
struct Entry {
    const char* name;
    bool (*reads)(const QString& provider);
    ProviderPlan (*plan)(const ConnectionString& text, const QString& packageFolder);
    QList<ConnectionForm::Kind> (*formKinds)();
    bool (*readForm)(const ConnectionString& text, ConnectionForm& form);
    QString (*writeForm)(const ConnectionForm& form, ConnectionString text);
};

template <class Texts>
constexpr Entry entryOf()
{
    return {Texts::Name, &Texts::reads, &Texts::plan, &Texts::formKinds, &Texts::readForm, &Texts::writeForm};
}

// In the order of the wizard's kinds.
constexpr Entry Entries[] = {entryOf<sqlite::SqliteTexts>(), entryOf<postgresql::PgTexts>(),
                             entryOf<mariadb::MariaDbTexts>(), entryOf<odbc::OdbcTexts>(), entryOf<files::FileTexts>()};

// A text hands over to another provider at most this often: an ODBC text to a database's own, after a Jet text to
// the ODBC provider.
constexpr int HandOvers = 2;

const Entry* named(const QString& name)
{
    for (const Entry& e : Entries)
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

// The provider that reads a text's Provider= (trimmed, in lower case).
const Entry* reading(const QString& provider)
{
    for (const Entry& e : Entries)
        if (e.reads(provider))
            return &e;
    return nullptr;
}

const Entry* ofKind(const QString& kind)
{
    for (const Entry& e : Entries)
        for (const ConnectionForm::Kind& k : e.formKinds())
            if (k.id == kind)
                return &e;
    return nullptr;
}

template <class Texts>
bool serves(const ProviderPlan& plan)
{
    return plan.provider == QLatin1String(Texts::Name);
}

// The SQLite provider over an in-memory database that holds the tables the files provider read.
std::unique_ptr<Provider> inMemory(Session& session, QList<files::SheetTable> tables)
{
    return std::make_unique<sqlite::SqliteProvider>(
        session, [tables = std::move(tables)](QSqlDatabase& db) { files::TableLoader::load(db, tables); });
}

} // namespace

ProviderPlan ProviderRegistry::resolve(const ConnectionString& cs, const QString& packageFolder)
{
    odbc::OdbcTexts::refuseDsnFiles(cs);
    const QString provider = cs.value(QStringLiteral("Provider")).trimmed();
    const Entry* entry = reading(provider.toLower());
    if (!entry)
        throw OleDbError::notInstalled(provider);
    ProviderPlan plan = entry->plan(cs, packageFolder);
    for (int i = 0; i < HandOvers && !plan.handOverTo.isEmpty(); ++i) {
        entry = named(plan.handOverTo);
        if (!entry)
            throw OleDbError::notInstalled(plan.handOverTo);
        plan = entry->plan(ConnectionString::parse(plan.handOverText), packageFolder);
    }
    if (!plan.handOverTo.isEmpty())
        throw OleDbError::refused(QStringLiteral("The connection text names no provider that can read it."));
    plan.provider = QString::fromLatin1(entry->name);
    return plan;
}

std::unique_ptr<Provider> ProviderRegistry::create(const ProviderPlan& plan, Session& session)
{
    if (serves<sqlite::SqliteTexts>(plan))
        return std::make_unique<sqlite::SqliteProvider>(session);
    if (serves<postgresql::PgTexts>(plan))
        return std::make_unique<postgresql::PgProvider>(session);
    if (serves<mariadb::MariaDbTexts>(plan))
        return std::make_unique<mariadb::MariaDbProvider>(session);
    if (serves<odbc::OdbcTexts>(plan))
        return std::make_unique<odbc::OdbcProvider>(session);
    if (serves<files::FileTexts>(plan))
        return inMemory(session, files::FileTexts::tables(plan));
    throw OleDbError::notInstalled(plan.provider);
}

const SqlDialect& ProviderRegistry::dialect(ProviderPlan::Dialect dialect)
{
    switch (dialect) {
    case ProviderPlan::Dialect::SQLite: return sqlite::SqliteProvider::sqlDialect();
    case ProviderPlan::Dialect::PostgreSQL: return postgresql::PgProvider::sqlDialect();
    case ProviderPlan::Dialect::MariaDB: return mariadb::MariaDbProvider::sqlDialect();
    case ProviderPlan::Dialect::SqlServer:
    case ProviderPlan::Dialect::ReadOnlyFile:
    case ProviderPlan::Dialect::Other: break;
    }
    return odbc::OdbcProvider::sqlDialect(dialect);
}

QList<QByteArray> ProviderRegistry::loginVariables()
{
    return postgresql::PgProvider::loginVariables() + mariadb::MariaDbProvider::loginVariables();
}

QList<QByteArray> ProviderRegistry::loginFileVariables() { return postgresql::PgProvider::loginFileVariables(); }

QList<ConnectionForm::Kind> ProviderRegistry::formKinds()
{
    QList<ConnectionForm::Kind> kinds;
    for (const Entry& e : Entries)
        kinds += e.formKinds();
    return kinds;
}

std::optional<ConnectionForm::Kind> ProviderRegistry::formKind(const QString& id)
{
    for (const ConnectionForm::Kind& k : formKinds())
        if (k.id == id)
            return k;
    return std::nullopt;
}

bool ProviderRegistry::readForm(const ConnectionString& text, ConnectionForm& form)
{
    const Entry* entry = reading(text.value(QStringLiteral("Provider")).trimmed().toLower());
    ConnectionForm read;
    if (!entry || !entry->readForm(text, read))
        return false;
    form = read;
    return true;
}

QString ProviderRegistry::writeForm(const ConnectionForm& form, const QString& original)
{
    const Entry* entry = ofKind(form.kind);
    if (!entry)
        return QString();
    ConnectionString edited;
    ConnectionForm before;
    try {
        const ConnectionString text = ConnectionString::parse(original);
        if (!original.isEmpty() && readForm(text, before) && before.kind == form.kind)
            edited = text;
    } catch (const OleDbError&) {
        // A text that is none is no starting point.
    }
    return entry->writeForm(form, edited);
}

} // namespace sources
