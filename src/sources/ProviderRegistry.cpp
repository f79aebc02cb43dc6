/*
 * Joins the databases through one constant table of functions and sends each question about a
 * connection text, a plan or a wizard form to the entry that answers for it. A text finds its
 * entry by its Provider=, a plan by the entry's name, a form by its kind. resolve() turns a text
 * into a plan, follows its hand-overs, and stamps the result with the name by which create() later
 * finds the same entry. Searches run from the top of the table, so its order decides which entry
 * wins where several would match.
 */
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

#include <QFileInfo>

namespace sources {

namespace {

// One database: its provider's name (the folder that holds it), its texts, how a session of it is made and the SQL
// of its plans (the first, unless a plan names another of them), the ODBC drivers whose texts are handed over to it,
// and what its client library would log in with (null: none and nothing).
struct Entry {
    // Compared exactly, case included, with a plan's provider and handOverTo.
    const char* name;
    bool (*reads)(const QString& provider);
    ProviderPlan (*plan)(const ConnectionString& text, const QString& packageFolder);
    QList<ConnectionForm::Kind> (*formKinds)();
    bool (*readForm)(const ConnectionString& text, ConnectionForm& form);
    // The text comes by value, so the provider can edit its copy of the starting point without
    // touching the caller's.
    QString (*writeForm)(const ConnectionForm& form, ConnectionString text);
    std::unique_ptr<Provider> (*create)(const ProviderPlan& plan, Session& session);
    // Must give at least one, since resolve() takes the first without checking for an empty list.
    QList<const SqlDialect*> (*dialects)();
    // The words have to be in lower case, because odbcProvider() looks for them in a lowered text.
    DriverWords (*odbcDrivers)();
    QList<QByteArray> (*loginVariables)();
    QList<QByteArray> (*loginFileVariables)();
};

// Takes from Texts the members every provider's texts must offer, so a class that lacks one does
// not compile. The values fill Entry by position: a field added or moved there has to be added or
// moved here too.
template <class Texts>
constexpr Entry entryOf(std::unique_ptr<Provider> (*create)(const ProviderPlan&, Session&), QList<const SqlDialect*> (*dialects)(),
                        DriverWords (*odbcDrivers)() = nullptr, QList<QByteArray> (*loginVariables)() = nullptr,
                        QList<QByteArray> (*loginFileVariables)() = nullptr)
{
    return {Texts::Name, &Texts::reads, &Texts::plan, &Texts::formKinds, &Texts::readForm, &Texts::writeForm,
            create, dialects, odbcDrivers, loginVariables, loginFileVariables};
}

// For providers whose construction needs nothing from the plan; the unused parameter keeps the
// signature that Entry::create expects.
template <class P>
std::unique_ptr<Provider> make(const ProviderPlan&, Session& session)
{
    return std::make_unique<P>(session);
}

template <class P>
QList<const SqlDialect*> dialectOf()
{
    // Plans keep this pointer, so sqlDialect() must return a reference to an object that outlives
    // them.
    return {&P::sqlDialect()};
}

// The SQLite provider over an in-memory database that holds the tables the files provider read.
std::unique_ptr<Provider> inMemory(const ProviderPlan& plan, Session& session)
{
    // The capture is evaluated here, so whatever tables() throws comes out of create(). The tables
    // go into the database later, when the provider calls the function.
    return std::make_unique<sqlite::SqliteProvider>(
        session, [tables = files::FileTexts::tables(plan)](QSqlDatabase& db) { files::TableLoader::load(db, tables); });
}

QList<const SqlDialect*> odbcDialects()
{
    // The first is what a plan without a dialect gets; the second applies when the plan names it.
    return {&odbc::OdbcProvider::sqlDialect(), &odbc::OdbcProvider::sqlServerDialect()};
}

// In the order of the wizard's kinds.
const Entry Entries[] = {
    entryOf<sqlite::SqliteTexts>(&make<sqlite::SqliteProvider>, &dialectOf<sqlite::SqliteProvider>,
                                 &sqlite::SqliteTexts::odbcDrivers),
    entryOf<postgresql::PgTexts>(&make<postgresql::PgProvider>, &dialectOf<postgresql::PgProvider>,
                                 &postgresql::PgTexts::odbcDrivers, &postgresql::PgProvider::loginVariables,
                                 &postgresql::PgProvider::loginFileVariables),
    entryOf<mariadb::MariaDbTexts>(&make<mariadb::MariaDbProvider>, &dialectOf<mariadb::MariaDbProvider>,
                                   &mariadb::MariaDbTexts::odbcDrivers, &mariadb::MariaDbProvider::loginVariables),
    entryOf<odbc::OdbcTexts>(&make<odbc::OdbcProvider>, &odbcDialects),
    entryOf<files::FileTexts>(&inMemory, &dialectOf<sqlite::SqliteProvider>),
};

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

// An id listed by two entries would go to the earlier one, so the kinds' ids have to differ across
// the table.
const Entry* ofKind(const QString& kind)
{
    for (const Entry& e : Entries)
        for (const ConnectionForm::Kind& k : e.formKinds())
            if (k.id == kind)
                return &e;
    return nullptr;
}

// The provider whose ODBC drivers' words, of their names or of their libraries, the text holds.
QString odbcProvider(const QString& text, QStringList DriverWords::*words)
{
    const QString lower = text.trimmed().toLower();
    for (const Entry& e : Entries) {
        // An entry without ODBC drivers has a null function, which must not be called.
        if (!e.odbcDrivers || lower.isEmpty())
            continue;
        const DriverWords drivers = e.odbcDrivers();
        // A word matches anywhere in the text: the word "abc" would claim a driver named "ABC
        // Unicode 8".
        for (const QString& word : drivers.*words)
            if (lower.contains(word))
                return QString::fromLatin1(e.name);
    }
    return QString();
}

} // namespace

ProviderPlan ProviderRegistry::resolve(const ConnectionString& cs, const QString& packageFolder)
{
    // Comes before the provider is chosen, so the refusal holds whichever one the text names.
    odbc::OdbcTexts::refuseDsnFiles(cs);
    // Keeps the text's own spelling for the error message; the lookup below uses lower case.
    const QString provider = cs.value(QStringLiteral("Provider")).trimmed();
    const Entry* entry = reading(provider.toLower());
    if (!entry)
        throw OleDbError::notInstalled(provider);
    ProviderPlan plan = entry->plan(cs, packageFolder);
    // A Jet text handed to the ODBC provider, and from there to a database's own, takes both
    // rounds, i = 0 and i = 1. Each round replaces the whole plan, so nothing of the earlier one
    // carries over unless the hand-over text holds it.
    for (int i = 0; i < HandOvers && !plan.handOverTo.isEmpty(); ++i) {
        entry = named(plan.handOverTo);
        if (!entry)
            throw OleDbError::notInstalled(plan.handOverTo);
        plan = entry->plan(ConnectionString::parse(plan.handOverText), packageFolder);
    }
    // A plan that still hands over after the last round is refused, which also ends texts that
    // would hand over in a circle.
    if (!plan.handOverTo.isEmpty())
        throw OleDbError::refused(QStringLiteral("The connection text names no provider that can read it."));
    // After the loop, entry is the provider that kept the text, not the one the text first named.
    plan.provider = QString::fromLatin1(entry->name);
    if (!plan.dialect)
        plan.dialect = entry->dialects().first();
    return plan;
}

std::unique_ptr<Provider> ProviderRegistry::create(const ProviderPlan& plan, Session& session)
{
    // Relies on the name resolve() set; a plan built by hand without one finds no entry and
    // throws.
    const Entry* entry = named(plan.provider);
    if (!entry)
        throw OleDbError::notInstalled(plan.provider);
    return entry->create(plan, session);
}

QList<const SqlDialect*> ProviderRegistry::dialects()
{
    QList<const SqlDialect*> all;
    for (const Entry& e : Entries)
        for (const SqlDialect* d : e.dialects())
            if (!all.contains(d))
                all.append(d);
    return all;
}

QString ProviderRegistry::odbcLibraryProvider(const QString& library)
{
    // Only the file name counts, so a folder's name cannot decide: "/opt/abc/libother.so" is
    // searched as "libother.so".
    return odbcProvider(QFileInfo(library.trimmed()).fileName(), &DriverWords::libraries);
}

QString ProviderRegistry::odbcDriverProvider(const QString& name) { return odbcProvider(name, &DriverWords::names); }

QList<QByteArray> ProviderRegistry::loginVariables()
{
    QList<QByteArray> names;
    for (const Entry& e : Entries)
        if (e.loginVariables)
            names += e.loginVariables();
    return names;
}

QList<QByteArray> ProviderRegistry::loginFileVariables()
{
    QList<QByteArray> names;
    for (const Entry& e : Entries)
        if (e.loginFileVariables)
            names += e.loginFileVariables();
    return names;
}

QList<ConnectionForm::Kind> ProviderRegistry::formKinds()
{
    QList<ConnectionForm::Kind> kinds;
    for (const Entry& e : Entries)
        kinds += e.formKinds();
    return kinds;
}

std::optional<ConnectionForm::Kind> ProviderRegistry::formKind(const QString& id)
{
    // The loop keeps the temporary list alive, and the match is returned as a copy.
    for (const ConnectionForm::Kind& k : formKinds())
        if (k.id == id)
            return k;
    return std::nullopt;
}

bool ProviderRegistry::readForm(const ConnectionString& text, ConnectionForm& form)
{
    const Entry* entry = reading(text.value(QStringLiteral("Provider")).trimmed().toLower());
    // Read into a local form, so the caller's stays untouched when this returns false or throws.
    ConnectionForm read;
    if (!entry || !entry->readForm(text, read))
        return false;
    form = read;
    return true;
}

QString ProviderRegistry::writeForm(const ConnectionForm& form, const QString& original)
{
    const Entry* entry = ofKind(form.kind);
    // An unknown kind gives an empty text rather than an exception, unlike an unknown provider in
    // resolve().
    if (!entry)
        return QString();
    ConnectionString edited;
    ConnectionForm before;
    try {
        const ConnectionString text = ConnectionString::parse(original);
        // The form read here serves only to compare the kinds. When the user has switched to
        // another kind, edited stays empty, so no key of the old source ends up in the new text.
        if (!original.isEmpty() && readForm(text, before) && before.kind == form.kind)
            edited = text;
    } catch (const OleDbError&) {
        // A text that is none is no starting point.
    }
    return entry->writeForm(form, edited);
}

} // namespace sources
