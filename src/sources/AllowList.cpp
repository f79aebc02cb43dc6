/*
 * Reads the lists that ship with the program and the lists a user keeps in the settings file, and
 * words the refusals for what neither names. Built-in lists come line by line from Qt resources
 * through entries(), and names() narrows them to a lower-case set. User lists go from a dialect's
 * key through userEntries() to splitEntries() and keep the user's spelling. The class holds no
 * state, so each call parses its list anew.
 */
#include "sources/AllowList.h"

#include "platform/ProgramFolder.h"
#include "sources/SqlDialect.h"

#include <QFile>

namespace sources {

// The lists are built into the program; one that could not be read would be empty and so refuse every call.
QStringList AllowList::entries(const QString& list)
{
    QFile file(QStringLiteral(":/functions/%1").arg(list));
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Trimming first lets an indented "#" begin a comment too. Blank lines are dropped, so
        // names() can rely on a first word in each entry.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    }
    return lines;
}

QSet<QString> AllowList::names(const QString& list, const QString& marker)
{
    QSet<QString> names;
    for (const QString& line : entries(list)) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // value(1) gives an empty string for a line of one word, where an index would be out of
        // range; an empty marker therefore picks the unmarked entries.
        if (parts.value(1) == marker)
            names.insert(parts.first().toLower());
    }
    return names;
}

QString AllowList::settingKey(const SqlDialect& dialect) { return dialect.functionsSetting; }

QStringList AllowList::userFunctions(const SqlDialect& dialect)
{
    const QString key = settingKey(dialect);
    return key.isEmpty() ? QStringList() : userEntries(key);
}

QStringList AllowList::userEntries(const QString& key) { return splitEntries(platform::ProgramFolder::setting(key)); }

QString AllowList::relationsKey(const SqlDialect& dialect) { return dialect.relationsSetting; }

QStringList AllowList::userRelations(const SqlDialect& dialect)
{
    const QString key = relationsKey(dialect);
    return key.isEmpty() ? QStringList() : userEntries(key);
}

QStringList AllowList::splitEntries(const QString& value)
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
        // Quotes stay in the entry, and a doubled quote inside a quoted name toggles twice, so the
        // name goes on. The depth stops at 0: after a stray ")" as in "a), b" a depth of -1 would
        // keep the comma from separating.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')'))
            depth = qMax(0, depth - 1);
        // For a, f(x,y), "b,c" only the first and third commas separate: the second stands at
        // depth 1 and the last inside quotes, which leaves three entries.
        if (c == QLatin1Char(',') && !quoted && depth == 0)
            close();
        else
            entry += c;
    }
    // No comma follows the last entry, so it is closed here, as is the rest of a value whose quote
    // or parenthesis never closes.
    close();
    return entries;
}

QString AllowList::refusal(const QString& function, const SqlDialect& dialect)
{
    // The arguments go in with one arg() call, so a "%2" inside the function's name stays text and
    // is not replaced in turn.
    return QStringLiteral("The function \"%1\" may not be used in the statement of a data source: only the functions of the "
                          "program's list and those that the setting \"%2\" of %3 names may run.")
        .arg(function, settingKey(dialect), QLatin1String(platform::ProgramFolder::SettingsFile));
}

QString AllowList::relationRefusal(const QString& relation, const SqlDialect& dialect)
{
    return QStringLiteral("The relation \"%1\" may not be read by the statement of a data source: of the system's schemas "
                          "only the relations of the program's list and those that the setting \"%2\" of %3 names may be read.")
        .arg(relation, relationsKey(dialect), QLatin1String(platform::ProgramFolder::SettingsFile));
}

QString AllowList::badEntry(const QString& entry, const SqlDialect& dialect, const QString& why)
{
    return badEntry(entry, settingKey(dialect), why);
}

QString AllowList::badEntry(const QString& entry, const QString& key, const QString& why)
{
    return QStringLiteral("The setting \"%1\" of %2 names \"%3\", %4")
        .arg(key, QLatin1String(platform::ProgramFolder::SettingsFile), entry, why);
}

} // namespace sources
