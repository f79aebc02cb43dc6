/*
 * Turns a connection text into the plan that opens a SQLite file, and carries the same text to and
 * from the wizard's form. Reading and writing share the one list FileKeys, so a change to it
 * reaches plan, readForm and writeForm together.
 */
#include "sources/sqlite/SqliteTexts.h"

#include "sources/OleDbError.h"
#include "sources/PackageFolder.h"

namespace sources::sqlite {

namespace {

// The keys that name the database file: the Qt driver's, then the ODBC driver's.
const std::initializer_list<const char*> FileKeys = {"Data Source", "Database", "DBQ"};

} // namespace

// The comparison is case-sensitive, so the caller must pass the name already in lower case.
bool SqliteTexts::reads(const QString& provider) { return provider == QLatin1String("qsqlite"); }

ProviderPlan SqliteTexts::plan(const ConnectionString& text, const QString& packageFolder)
{
    ProviderPlan plan;
    const QString path = text.firstOf(FileKeys);
    // The trim serves the test alone: a path of spaces is refused, any other goes on as written.
    if (path.trimmed().isEmpty())
        throw OleDbError::refused(QStringLiteral("The connection text names no database file (Data Source)."));
    plan.path = PackageFolder::pathOf(path, packageFolder);
    return plan;
}

DriverWords SqliteTexts::odbcDrivers()
{
    return {{QStringLiteral("sqlite")},
            {QStringLiteral("sqlite")}};
}

QList<ConnectionForm::Kind> SqliteTexts::formKinds()
{
    ConnectionForm::Kind file;
    file.id = QString::fromLatin1(Name);
    file.name = QStringLiteral("SQLite");
    file.fields = ConnectionForm::File;
    file.fileFilter = QStringLiteral("SQLite (*.db *.sqlite *.sqlite3 *.dat)");
    return {file};
}

bool SqliteTexts::readForm(const ConnectionString& text, ConnectionForm& form)
{
    form.kind = QString::fromLatin1(Name);
    form.file = text.firstOf(FileKeys);
    return true;
}

QString SqliteTexts::writeForm(const ConnectionForm& form, ConnectionString text)
{
    // An edited text keeps the provider it has.
    if (text.isEmpty())
        text.set(QStringLiteral("Provider"), QStringLiteral("QSQLITE"));
    text.setFirst(FileKeys, form.file);
    return text.toString();
}

} // namespace sources::sqlite
