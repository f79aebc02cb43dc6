/*
 * Supplies the functions that a source statement may call, from text lists in the program's
 * resources and from the user's setting for the dialect. linesOf() reads a list and mariaDbNames()
 * picks the lines with a given marker; the accessors keep the outcome in a static, so each list is
 * read once per run. userFunctions() instead asks for the setting at every call and lets
 * splitEntries() cut it up. Nothing here compares a call with the names; the code delivers them
 * and words the refusals.
 */
#include "platform/oledb/FunctionAllowList.h"

#include "platform/ProgramFolder.h"

#include <QFile>

namespace platform::oledb {

namespace {

// The lines of a list of resources/functions without its comments and blank lines. The lists are built into
// the program; one that could not be read would be empty and so refuse every call.
QStringList linesOf(const QString& name)
{
    QFile file(QStringLiteral(":/functions/%1").arg(name));
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // The line is already trimmed, so an indented "#" still starts a comment, while a "#"
        // after a name stays part of the line.
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    }
    return lines;
}

// The names of a MariaDB list, with the marker each one carries after a blank (or none).
QSet<QString> mariaDbNames(const QString& list, const QString& marker)
{
    QSet<QString> names;
    for (const QString& line : linesOf(list)) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // value(1) gives an empty string when there is no second part, so an empty marker selects
        // the unmarked lines. A line "abc note" is taken for the marker "note" and skipped for the
        // empty one.
        if (parts.value(1) == marker)
            names.insert(parts.first().toLower());
    }
    return names;
}

} // namespace

const QStringList& FunctionAllowList::postgresFunctions()
{
    // The lines stay whole and keep their case, since an entry includes its argument types.
    static const QStringList functions = linesOf(QStringLiteral("postgresql.txt"));
    return functions;
}

const QSet<QString>& FunctionAllowList::mariaDbFunctions()
{
    static const QSet<QString> names = mariaDbNames(QStringLiteral("mariadb.txt"), QString());
    return names;
}

const QSet<QString>& FunctionAllowList::mariaDbKeywords()
{
    static const QSet<QString> names = mariaDbNames(QStringLiteral("mariadb-words.txt"), QString());
    return names;
}

const QSet<QString>& FunctionAllowList::mariaDbNotePrintouts()
{
    // Reads the same file as mariaDbKeywords(), but takes the lines that one passes over.
    static const QSet<QString> names = mariaDbNames(QStringLiteral("mariadb-words.txt"), QStringLiteral("note"));
    return names;
}

QString FunctionAllowList::settingKey(ProviderPlan::Dialect dialect)
{
    switch (dialect) {
    case ProviderPlan::Dialect::PostgreSQL: return QStringLiteral("PostgreSQL Allowed Functions");
    case ProviderPlan::Dialect::MariaDB: return QStringLiteral("MariaDB Allowed Functions");
    default: return QString();
    }
}

QStringList FunctionAllowList::userFunctions(ProviderPlan::Dialect dialect)
{
    const QString key = settingKey(dialect);
    // An empty key means that the dialect has no setting, so none is looked up.
    return key.isEmpty() ? QStringList() : splitEntries(ProgramFolder::setting(key));
}

// Walks the value once, tracking parentheses and quotes. The value f(integer, text), "a,b" gives
// two entries: the first comma is at depth 1, the second separates, the third is inside quotes.
QStringList FunctionAllowList::splitEntries(const QString& value)
{
    QStringList entries;
    QString entry;
    int depth = 0;
    bool quoted = false;
    const auto close = [&] {
        if (!entry.trimmed().isEmpty())
            entries << entry.trimmed();
        entry.clear();
    };
    for (const QChar c : value) {
        // Parentheses inside quotes are not counted, and a stray ")" leaves the depth at 0; a
        // negative depth would stop later commas from separating.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')'))
            depth = qMax(0, depth - 1);
        if (c == QLatin1Char(',') && !quoted && depth == 0)
            close();
        else
            entry += c;
    }
    // The last entry has no comma after it. Text after an unclosed quote or parenthesis also ends
    // up here, as one entry.
    close();
    return entries;
}

QString FunctionAllowList::refusal(const QString& function, ProviderPlan::Dialect dialect)
{
    // All values go into one arg() call, so a "%2" inside a function name is not taken for a
    // placeholder.
    return QStringLiteral("The function \"%1\" may not be used in the statement of a data source: only the functions of the "
                          "program's list and those that the setting \"%2\" of %3 names may run.")
        .arg(function, settingKey(dialect), QLatin1String(ProgramFolder::SettingsFile));
}

QString FunctionAllowList::badEntry(const QString& entry, ProviderPlan::Dialect dialect, const QString& why)
{
    return QStringLiteral("The setting \"%1\" of %2 names \"%3\", %4")
        .arg(settingKey(dialect), QLatin1String(ProgramFolder::SettingsFile), entry, why);
}

} // namespace platform::oledb
