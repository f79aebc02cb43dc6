#include "sources/mariadb/MariaDbStatementCheck.h"

#include "platform/ProgramFolder.h"
#include "sources/AllowList.h"
#include "sources/OleDbError.h"
#include "sources/SqlTokenizer.h"
#include "sources/StatementScanner.h"
#include "sources/mariadb/MariaDbProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QRandomGenerator>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <cstring>
#include <memory>

namespace sources::mariadb {

namespace {

// The SQL of MariaDB, as our reading of a statement follows it.
const SqlDialect& mariaDb() { return MariaDbProvider::sqlDialect(); }

// The code of the note that holds the server's normalised form of the statement.
constexpr unsigned NormalisedFormNote = 1003;
// Room for the optimizer trace of a long statement, in bytes.
constexpr int TraceRoom = 16 * 1024 * 1024;
// How deep views within views, and how many views, one statement may read: each costs a query of the catalog.
constexpr int MaxViewDepth = 16;
constexpr int MaxViews = 100;

[[noreturn]] void fail(unsigned number, const char* message)
{
    const QString text = QString::fromUtf8(message).trimmed();
    if (MariaDbStatementCheck::isLostConnection(number))
        throw OleDbError(OleDbError::ProviderFailure, text);
    throw OleDbError(number == 1054 ? OleDbError::ParameterMissing : OleDbError::ErrorsInCommand, text);
}

QString tooManyColumns()
{
    return QStringLiteral("The statement returns more columns than a prepared statement can describe (65,535): a data "
                          "source reads fewer.");
}

class Statement {
public:
    explicit Statement(MYSQL* mysql)
        : m_stmt(mysql_stmt_init(mysql))
    {
        if (!m_stmt)
            ::sources::mariadb::fail(mysql_errno(mysql), mysql_error(mysql));
    }
    ~Statement() { mysql_stmt_close(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void prepare(const QByteArray& text)
    {
        if (mysql_stmt_prepare(m_stmt, text.constData(), static_cast<unsigned long>(text.size())) == 0)
            return;
        // The library fails without a word when the description of the result holds more columns than the count the
        // server gives with it, which has two bytes.
        if (mysql_stmt_errno(m_stmt) == 0)
            throw OleDbError(OleDbError::ErrorsInCommand, tooManyColumns());
        fail();
    }
    unsigned columns() const { return mysql_stmt_field_count(m_stmt); }
    unsigned errorNumber() const { return mysql_stmt_errno(m_stmt); }
    // Runs it and throws away its rows.
    void run()
    {
        if (mysql_stmt_execute(m_stmt) != 0 || mysql_stmt_store_result(m_stmt) != 0)
            fail();
        mysql_stmt_free_result(m_stmt);
    }

private:
    [[noreturn]] void fail() const { ::sources::mariadb::fail(mysql_stmt_errno(m_stmt), mysql_stmt_error(m_stmt)); }

    MYSQL_STMT* m_stmt;
};

using Rows = QList<QList<QByteArray>>;

Rows rowsOf(MYSQL* mysql, const QByteArray& sql)
{
    if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        fail(mysql_errno(mysql), mysql_error(mysql));
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(mysql), &mysql_free_result);
    Rows rows;
    if (!result) {
        if (mysql_field_count(mysql) != 0)
            fail(mysql_errno(mysql), mysql_error(mysql));
        return rows;
    }
    const unsigned columns = mysql_num_fields(result.get());
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        QList<QByteArray> values;
        for (unsigned i = 0; i < columns; ++i)
            values << QByteArray(row[i], row[i] ? qsizetype(lengths[i]) : 0);
        rows << values;
    }
    return rows;
}

// A statement of ours whose failure changes nothing for the caller (the session is going wrong anyway).
void quietly(MYSQL* mysql, const char* sql)
{
    if (mysql_real_query(mysql, sql, static_cast<unsigned long>(std::strlen(sql))) == 0)
        mysql_free_result(mysql_store_result(mysql));
}

bool isName(const SqlToken& t) { return t.kind == SqlToken::Kind::Word || t.kind == SqlToken::Kind::QuotedName; }

// The place after the ")" that closes the "(" at `open`.
qsizetype afterParentheses(const QList<SqlToken>& tokens, qsizetype open)
{
    int depth = 0;
    for (qsizetype j = open; j < tokens.size(); ++j) {
        if (tokens[j].is(QLatin1Char('(')))
            ++depth;
        else if (tokens[j].is(QLatin1Char(')')) && --depth == 0)
            return j + 1;
    }
    return tokens.size();
}

// The places of the names a WITH clause gives its tables ("with recursive c(`n`) as (...), d as (...)"),
// which the server writes like calls when they have a column list.
QSet<qsizetype> commonTableNames(const QList<SqlToken>& tokens)
{
    QSet<qsizetype> names;
    const qsizetype n = tokens.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!tokens[i].isWord(QLatin1String("with")))
            continue;
        qsizetype j = i + 1;
        if (j < n && tokens[j].isWord(QLatin1String("recursive")))
            ++j;
        while (j < n && isName(tokens[j])) {
            names.insert(j++);
            if (j < n && tokens[j].is(QLatin1Char('(')))
                j = afterParentheses(tokens, j);
            if (!(j + 1 < n && tokens[j].isWord(QLatin1String("as")) && tokens[j + 1].is(QLatin1Char('('))))
                break;
            j = afterParentheses(tokens, j + 1);
            if (!(j < n && tokens[j].is(QLatin1Char(','))))
                break;
            ++j;
        }
    }
    return names;
}

// The names the statement gives its common tables, and those that stand only where the statement names an alias of
// its own (after AS or after a relation, or before the "." of a column): none is a view of the database. In lower
// case.
QSet<QString> ownNames(const QList<SqlToken>& tokens)
{
    QSet<QString> common;
    for (const qsizetype i : commonTableNames(tokens))
        common.insert(tokens[i].text.toLower());
    static const QSet<QString> beforeRelation = {QStringLiteral("from"), QStringLiteral("join"), QStringLiteral("straight_join")};
    QSet<QString> aliases;
    QSet<QString> elsewhere;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isName(tokens[i]))
            continue;
        const bool afterAs = i > 0 && tokens[i - 1].isWord(QLatin1String("as"));
        const bool afterRelation = i > 1 && isName(tokens[i - 1])
            && (tokens[i - 2].is(QLatin1Char(',')) || tokens[i - 2].is(QLatin1Char('.'))
                || (tokens[i - 2].kind == SqlToken::Kind::Word && beforeRelation.contains(tokens[i - 2].text.toLower())));
        const bool qualifier = i + 1 < tokens.size() && tokens[i + 1].is(QLatin1Char('.')) && !(i > 0 && tokens[i - 1].is(QLatin1Char('.')));
        (afterAs || afterRelation || qualifier ? aliases : elsewhere).insert(tokens[i].text.toLower());
    }
    return common + (aliases - elsewhere);
}

// A name of the settings file ("database.function", either part in backquotes) in its two parts, or an empty
// list when it has not two.
QStringList nameParts(const QString& entry)
{
    QStringList parts{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry[i];
        if (c == QLatin1Char('`') && quoted && i + 1 < entry.size() && entry[i + 1] == QLatin1Char('`')) {
            parts.last() += c;
            ++i;
        } else if (c == QLatin1Char('`')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('.') && !quoted) {
            parts << QString();
        } else {
            parts.last() += c;
        }
    }
    for (QString& part : parts)
        part = part.trimmed();
    return parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty() && !quoted ? parts : QStringList();
}

QString functionKey(const QString& database, const QString& function)
{
    return database + QLatin1Char('.') + function.toLower();
}

[[noreturn]] void notAllowed(const QString& name)
{
    throw OleDbError(OleDbError::ErrorsInCommand, AllowList::refusal(name, mariaDb()));
}

// The server's own databases, whose relations a statement reads only from the lists.
bool isServerDatabase(const QString& database)
{
    static const QSet<QString> names = {QStringLiteral("mysql"), QStringLiteral("information_schema"),
                                        QStringLiteral("performance_schema"), QStringLiteral("sys")};
    return names.contains(database.toLower());
}

// The start of a qualified name "a.b..." (not a later part of one, nor the scope of a server variable).
bool startsQualifiedName(const QList<SqlToken>& tokens, qsizetype i)
{
    return i + 2 < tokens.size() && isName(tokens[i]) && tokens[i + 1].is(QLatin1Char('.')) && isName(tokens[i + 2])
        && !(i > 0 && (tokens[i - 1].is(QLatin1Char('.')) || tokens[i - 1].is(QLatin1Char('@'))));
}

QString lowerKey(const QString& database, const QString& name) { return database.toLower() + QLatin1Char('.') + name.toLower(); }

void collectExpanded(const QJsonValue& value, QStringList& out)
{
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray())
            collectExpanded(v, out);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == QLatin1String("expanded_query") && it.value().isString())
                out << it.value().toString();
            else
                collectExpanded(it.value(), out);
        }
    }
}

} // namespace

const QSet<QString>& MariaDbStatementCheck::listedFunctions()
{
    static const QSet<QString> names = AllowList::names(QStringLiteral("mariadb.txt"));
    return names;
}

const QSet<QString>& MariaDbStatementCheck::argumentFreeFunctions()
{
    static const QSet<QString> names = AllowList::names(QStringLiteral("mariadb.txt"), QStringLiteral("bare"));
    return names;
}

const QSet<QString>& MariaDbStatementCheck::listedKeywords()
{
    static const QSet<QString> names = AllowList::names(QStringLiteral("mariadb-words.txt"));
    return names;
}

const QSet<QString>& MariaDbStatementCheck::listedRelations()
{
    static const QSet<QString> names = AllowList::names(QStringLiteral("mariadb-relations.txt"));
    return names;
}

const QSet<QString>& MariaDbStatementCheck::listedVariables()
{
    static const QSet<QString> names = AllowList::names(QStringLiteral("mariadb-variables.txt"));
    return names;
}

MariaDbStatementCheck::UserLists MariaDbStatementCheck::userLists()
{
    return {AllowList::userFunctions(mariaDb()), AllowList::userEntries(QLatin1String(RelationsSetting)),
            AllowList::userEntries(QLatin1String(VariablesSetting))};
}

const QSet<QString>& MariaDbStatementCheck::notePrintouts()
{
    static const QSet<QString> names = AllowList::names(QStringLiteral("mariadb-words.txt"), QStringLiteral("note"));
    return names;
}

MariaDbStatementCheck::MariaDbStatementCheck(st_mysql* mysql, QString sqlMode, int seconds, const UserLists& user)
    : m_mysql(mysql)
    , m_sqlMode(std::move(sqlMode))
    , m_seconds(seconds)
    , m_mariaDb(QByteArray(mysql_get_server_info(mysql)).contains("MariaDB"))
{
    for (const QString& entry : user.functions) {
        const QStringList parts = nameParts(entry);
        if (parts.isEmpty())
            throw OleDbError(OleDbError::ProviderFailure,
                             AllowList::badEntry(entry, mariaDb(),
                                                         QStringLiteral("which is no function with its database; write it as "
                                                                        "database.function.")));
        m_userFunctions.insert(functionKey(parts[0], parts[1]));
    }
    for (const QString& entry : user.relations) {
        const QStringList parts = nameParts(entry);
        if (parts.isEmpty())
            throw OleDbError(OleDbError::ProviderFailure,
                             QStringLiteral("The setting \"%1\" of %2 names \"%3\", which is no relation with its database; "
                                            "write it as database.relation.")
                                 .arg(QLatin1String(RelationsSetting), QLatin1String(platform::ProgramFolder::SettingsFile), entry));
        m_userRelations.insert(lowerKey(parts[0], parts[1]));
    }
    for (const QString& entry : user.variables)
        m_userVariables.insert(QString(entry).remove(QLatin1Char('@')).trimmed().toLower());
    const Rows database = rowsOf(m_mysql, "SELECT DATABASE()");
    m_database = database.isEmpty() || database[0].isEmpty() ? QString() : QString::fromUtf8(database[0][0]);
    // A server without the list (MySQL) has every bare name that is on none of the program's lists taken for a
    // function of the session's database.
    try {
        for (const QList<QByteArray>& row : rowsOf(m_mysql, "SELECT FUNCTION FROM information_schema.SQL_FUNCTIONS"))
            if (!row.isEmpty())
                m_natives.insert(QString::fromUtf8(row[0]).toLower());
    } catch (const OleDbError& e) {
        if (e.number() == OleDbError::ProviderFailure)
            throw;
    }
}

bool MariaDbStatementCheck::isLostConnection(unsigned number)
{
    return number == CR_SERVER_GONE_ERROR || number == CR_SERVER_LOST || number == CR_CONNECTION_ERROR
        || number == CR_CONN_HOST_ERROR || number == ER_CONNECTION_KILLED || number == ER_SERVER_SHUTDOWN;
}

int MariaDbStatementCheck::serverVersion() const { return int(mysql_get_server_version(m_mysql)); }

QList<SqlToken> MariaDbStatementCheck::tokensOf(const QString& text) const
{
    return SqlTokenizer::tokenize(text, mariaDb(), serverVersion());
}

void MariaDbStatementCheck::exec(const QByteArray& sql) { rowsOf(m_mysql, sql); }

void MariaDbStatementCheck::check(const QString& statement, int maxRows)
{
    // The modes are letters and "_" (the session checked them when it kept them).
    QString settings = QStringLiteral("SET SESSION sql_mode = '%1'").arg(m_sqlMode);
    if (m_seconds > 0)
        settings += m_mariaDb ? QStringLiteral(", SESSION max_statement_time = %1").arg(m_seconds)
                              : QStringLiteral(", SESSION max_execution_time = %1").arg(qint64(m_seconds) * 1000);
    if (maxRows > 0)
        settings += QStringLiteral(", SESSION sql_select_limit = %1").arg(maxRows);
    settings += QStringLiteral(", SESSION optimizer_trace = 'enabled=on', SESSION optimizer_trace_max_mem_size = %1").arg(TraceRoom);
    exec(settings.toUtf8());
    m_rowLimit = maxRows > 0;
    try {
        checkStatementText(statement);
        const QByteArray text = statement.toUtf8();
        {
            Statement prepared(m_mysql);
            prepared.prepare(text);
            if (prepared.columns() == 0) {
                refuseUnreadDescription();
                throw OleDbError::notAQuery();
            }
        }
        m_views.clear();
        QSet<QString> checked;
        // What the server read while preparing, read before the catalog's queries about views replace the trace.
        const Trace traced = readTrace();
        ViewNames names{!traced.hidden, {}};
        if (traced.hidden) {
            checkHiddenReading(statement, names, checked);
        } else {
            names.own = ownNames(tokensOf(statement));
            // The views that the statement names, then those that only the server's forms name (should the words have
            // been read otherwise), before EXPLAIN evaluates anything of them and before the forms, which show some
            // views' bodies without naming the view.
            checkViews({statement}, names, checked);
            checkViews(traced.forms, names, checked);
            for (const QString& form : traced.forms)
                checkNormalised(form, Form::Expanded, m_database);
        }
        const QStringList notes = explainForms(text, traced.hidden);
        QSet<QString> noted;
        for (const QString& form : notes) {
            checkNormalised(form, Form::Note, m_database);
            noted += relationsOfNote(form);
        }
        const QStringList explained = traced.hidden ? QStringList() : readTrace().forms;
        for (const QString& form : explained)
            checkNormalised(form, Form::Expanded, m_database);
        for (const QString& form : traced.forms + explained)
            checkTracedRelations(form, noted);
        checkViews(notes + explained, names, checked);
    } catch (...) {
        quietly(m_mysql, "SET SESSION optimizer_trace = 'enabled=off'");
        throw;
    }
    exec("SET SESSION optimizer_trace = 'enabled=off'");
}

// For a multiple of 65,536 columns the two bytes of the count that the server gives with a prepared statement's
// description read 0: the library takes it for a statement without rows and leaves the description unread, so that
// each later reply would be taken for the answer to the question before it. A query whose answer only this check
// knows tells the two apart; a connection whose replies no longer match its questions is closed.
void MariaDbStatementCheck::refuseUnreadDescription()
{
    const QByteArray token = QByteArray::number(QRandomGenerator::system()->generate64());
    Rows rows;
    try {
        rows = rowsOf(m_mysql, "SELECT " + token);
    } catch (const OleDbError&) {
        // A reply that cannot be read is no answer to this question either.
    }
    if (rows.size() == 1 && rows[0].size() == 1 && rows[0][0] == token)
        return;
    mariadb_cancel(m_mysql);
    throw OleDbError(OleDbError::ProviderFailure, tooManyColumns());
}

// The server hides its trace when a view of the statement runs with another login's rights, or when the login may
// not see the text of a view or a routine the statement uses. Each view the words name is checked by its body (a
// hidden body is refused by name), and the statement's words stand in for the trace before EXPLAIN evaluates
// anything: they name every function the statement calls itself, as the server read them. A version comment that
// this server skips is the one place where another reading of the words could differ from the server's (the
// character sets of texts are refused wherever they stand), so a statement that holds one is refused here.
void MariaDbStatementCheck::checkHiddenReading(const QString& statement, const ViewNames& names, QSet<QString>& checked)
{
    if (SqlTokenizer::skipsVersionComment(statement, mariaDb(), serverVersion()))
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The server does not show this login its reading of the statement (it reads a view "
                                        "that runs with another login's rights), so the statement's own words are checked in "
                                        "its place; they hold a version comment that this server skips (/*!NNNNN ... */ or "
                                        "/*M!NNNNNN ... */ above its version), which could be read otherwise: write the "
                                        "statement without it."));
    if (!checkViews({statement}, names, checked))
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The server does not show this login its reading of the statement (it uses a routine "
                                        "whose text the login may not read), so it cannot be checked."));
    checkNormalised(statement, Form::Expanded, m_database);
}

void MariaDbStatementCheck::endRead()
{
    if (m_rowLimit)
        quietly(m_mysql, "SET SESSION sql_select_limit = DEFAULT");
    m_rowLimit = false;
}

QStringList MariaDbStatementCheck::explainForms(const QByteArray& statement, bool hidden)
{
    {
        Statement explain(m_mysql);
        try {
            explain.prepare((m_mariaDb ? QByteArrayLiteral("EXPLAIN EXTENDED ") : QByteArrayLiteral("EXPLAIN ")) + statement);
            explain.run();
        } catch (const OleDbError&) {
            // The server explains no statement over a view whose tables the login may not read; the view runs with its
            // definer's rights, so the trace was hidden too.
            if (hidden && explain.errorNumber() == ER_VIEW_NO_EXPLAIN)
                return {};
            throw;
        }
    }
    QStringList forms;
    for (const QList<QByteArray>& row : rowsOf(m_mysql, "SHOW WARNINGS"))
        if (row.size() >= 3 && row[1].toUInt() == NormalisedFormNote)
            forms << QString::fromUtf8(row[2]);
    if (forms.isEmpty())
        throw OleDbError::noReading();
    return forms;
}

MariaDbStatementCheck::Trace MariaDbStatementCheck::readTrace()
{
    const Rows trace = rowsOf(m_mysql, "SELECT TRACE, MISSING_BYTES_BEYOND_MAX_MEM_SIZE, INSUFFICIENT_PRIVILEGES "
                                       "FROM information_schema.OPTIMIZER_TRACE");
    if (trace.isEmpty() || trace[0].size() < 3)
        throw OleDbError::noReading();
    const QList<QByteArray>& row = trace[0];
    if (row[1].toLongLong() > 0)
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The server's reading of the statement is too long to be checked."));
    if (row[2].toInt() != 0)
        return Trace{{}, true};
    return Trace{expandedQueries(row[0]), false};
}

bool MariaDbStatementCheck::allowed(const QString& database, const QString& function) const
{
    return m_userFunctions.contains(functionKey(database, function));
}

QStringList MariaDbStatementCheck::expandedQueries(const QByteArray& trace)
{
    // A trace is an object whose steps the server lists, empty for a statement of VALUES lists alone.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trace, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() || !document.object().value(QLatin1String("steps")).isArray())
        throw OleDbError::unreadableReading();
    QStringList out;
    collectExpanded(QJsonValue(document.object()), out);
    return out;
}

void MariaDbStatementCheck::checkNormalised(const QString& text, Form form, const QString& database) const
{
    const QList<SqlToken> tokens = tokensOf(text);
    qsizetype first = 0;
    while (first < tokens.size() && tokens[first].is(QLatin1Char('(')))
        ++first;
    if (first >= tokens.size()
        || !(tokens[first].isWord(QLatin1String("select")) || tokens[first].isWord(QLatin1String("with"))
             || tokens[first].isWord(QLatin1String("values"))))
        throw OleDbError::changesData();
    StatementScanner::refuseLocking(tokens);
    checkVariables(tokens);
    const QSet<qsizetype> tables = commonTableNames(tokens);
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        // The server writes a text with a character set of its own as it came, quotes and all.
        if (t.kind == SqlToken::Kind::Word && t.text.startsWith(QLatin1Char('_')) && tokens[i + 1].kind == SqlToken::Kind::String)
            throw OleDbError(OleDbError::ErrorsInCommand,
                             QStringLiteral("The server writes the text %1'...' of the statement without escaping its quotes, so "
                                            "its reading cannot be checked; write the text without a character set.")
                                 .arg(t.text));
        if (isName(t) && tokens[i + 1].is(QLatin1Char('(')) && !tables.contains(i))
            checkCall(tokens, i, form, database);
    }
}

void MariaDbStatementCheck::checkCall(const QList<SqlToken>& tokens, qsizetype i, Form form, const QString& database) const
{
    const SqlToken& t = tokens[i];
    const bool qualified = i >= 2 && tokens[i - 1].is(QLatin1Char('.')) && isName(tokens[i - 2]);
    if (!qualified && t.kind == SqlToken::Kind::Word) {
        const QString lower = t.text.toLower();
        const bool noArguments = i + 2 < tokens.size() && tokens[i + 2].is(QLatin1Char(')'));
        if (listedFunctions().contains(lower) || listedKeywords().contains(lower)
            || (noArguments && argumentFreeFunctions().contains(lower))
            || (form == Form::Note && notePrintouts().contains(lower)))
            return;
        // The note and a view's body quote every function of a database, and the trace each of a native function's
        // name: a bare name there is a native one.
        if (form != Form::Expanded || m_natives.contains(lower))
            notAllowed(lower);
    }
    const QString owner = qualified ? tokens[i - 2].text : database;
    if (!allowed(owner, t.text))
        notAllowed(functionKey(owner, t.text));
}

} // namespace sources::mariadb

namespace sources::mariadb {

void MariaDbStatementCheck::checkRelation(const QString& database, const QString& relation) const
{
    const QString key = lowerKey(database, relation);
    if (!isServerDatabase(database) || listedRelations().contains(key) || m_userRelations.contains(key))
        return;
    throw OleDbError(OleDbError::ErrorsInCommand,
                     QStringLiteral("The statement of a data source may not read \"%1.%2\": of the server's own databases (mysql, "
                                    "information_schema, performance_schema, sys) only the relations of the program's list and "
                                    "those that the setting \"%3\" of %4 names may be read.")
                         .arg(database, relation, QLatin1String(RelationsSetting),
                              QLatin1String(platform::ProgramFolder::SettingsFile)));
}

// @@name, @@GLOBAL.name, @@SESSION.name, @@LOCAL.name, and a structured one (@@cache.key_buffer_size), written
// with blanks or quotes as the statement had them.
void MariaDbStatementCheck::checkVariables(const QList<SqlToken>& tokens) const
{
    for (qsizetype i = 0; i + 2 < tokens.size(); ++i) {
        if (!tokens[i].is(QLatin1Char('@')) || !tokens[i + 1].is(QLatin1Char('@')))
            continue;
        QStringList parts;
        qsizetype j = i + 2;
        while (j < tokens.size() && isName(tokens[j])) {
            parts << tokens[j].text.toLower();
            if (!(j + 2 < tokens.size() && tokens[j + 1].is(QLatin1Char('.')) && isName(tokens[j + 2])))
                break;
            j += 2;
        }
        static const QSet<QString> scopes = {QStringLiteral("global"), QStringLiteral("session"), QStringLiteral("local")};
        if (parts.size() > 1 && scopes.contains(parts.first()))
            parts.removeFirst();
        const QString name = parts.join(QLatin1Char('.'));
        if (!name.isEmpty() && (listedVariables().contains(name) || m_userVariables.contains(name)))
            continue;
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The statement of a data source may not read the server variable \"@@%1\": only the "
                                        "variables of the program's list and those that the setting \"%2\" of %3 names may be "
                                        "read.")
                             .arg(name, QLatin1String(VariablesSetting), QLatin1String(platform::ProgramFolder::SettingsFile)));
    }
}

QSet<QString> MariaDbStatementCheck::relationsOfNote(const QString& note) const
{
    const QList<SqlToken> tokens = tokensOf(note);
    QSet<QString> relations;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!startsQualifiedName(tokens, i))
            continue;
        checkRelation(tokens[i].text, tokens[i + 2].text);
        relations.insert(lowerKey(tokens[i].text, tokens[i + 2].text));
        // "`db`.`relation` `alias`" in a FROM clause.
        if (i + 3 < tokens.size() && tokens[i + 3].kind == SqlToken::Kind::QuotedName)
            relations.insert(lowerKey(tokens[i].text, tokens[i + 3].text));
    }
    return relations;
}

// The trace writes a relation of another database bare in its FROM clause ("from global_priv g") and qualifies
// its columns with the database and the alias ("`mysql`.g.Priv"). Each relation a FROM clause of the form gives
// the alias must be allowed (a subquery may reuse the alias of a relation outside); an alias given by no FROM clause
// is the relation's own name, or one the note accounts for.
void MariaDbStatementCheck::checkTracedRelations(const QString& text, const QSet<QString>& noted) const
{
    static const QSet<QString> beforeRelation = {QStringLiteral("from"), QStringLiteral("join"), QStringLiteral("straight_join"),
                                                 QStringLiteral("as"), QStringLiteral("lateral")};
    const QList<SqlToken> tokens = tokensOf(text);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!startsQualifiedName(tokens, i) || !isServerDatabase(tokens[i].text))
            continue;
        const QString& database = tokens[i].text;
        const QString& alias = tokens[i + 2].text;
        bool aliased = false;
        for (qsizetype k = 1; k + 1 < tokens.size(); ++k) {
            const SqlToken& relation = tokens[k];
            if (isName(tokens[k + 1]) && tokens[k + 1].text.compare(alias, Qt::CaseInsensitive) == 0 && isName(relation)
                && !tokens[k - 1].is(QLatin1Char('.')) && !(k + 2 < tokens.size() && tokens[k + 2].is(QLatin1Char('.')))
                && !(relation.kind == SqlToken::Kind::Word && beforeRelation.contains(relation.text.toLower()))) {
                checkRelation(database, relation.text);
                aliased = true;
            }
        }
        if (!aliased && !noted.contains(lowerKey(database, alias)))
            checkRelation(database, alias);
    }
}

} // namespace sources::mariadb

namespace sources::mariadb {

// The server's forms lose what the optimizer evaluated before it printed them (a subquery, a server variable,
// the locking clause of a subquery or of a merged table), and its trace names relations without their database.
// The statement's own words fill that in: a server variable, a relation named with its database and a locking
// clause can be written no other way, and the server read the statement's quotes and comments as we do.
void MariaDbStatementCheck::checkStatementText(const QString& statement) const
{
    if (isServerDatabase(m_database))
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The data source reads the server's own database \"%1\": name a database of your own "
                                        "in its connection text.")
                             .arg(m_database));
    const QList<SqlToken> tokens = tokensOf(statement);
    StatementScanner::refuseLocking(tokens);
    checkVariables(tokens);
    checkQualifiedRelations(tokens);
}

void MariaDbStatementCheck::checkQualifiedRelations(const QList<SqlToken>& tokens) const
{
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (startsQualifiedName(tokens, i) && !(i + 3 < tokens.size() && tokens[i + 3].is(QLatin1Char('('))))
            checkRelation(tokens[i].text, tokens[i + 2].text);
}

} // namespace sources::mariadb

namespace sources::mariadb {

bool MariaDbStatementCheck::checkViews(const QStringList& texts, const ViewNames& names, QSet<QString>& checked)
{
    // A text to read for views, with the views through which the statement reaches it (none: the statement's own
    // text or a form of it; a view's body qualifies every relation it reads).
    struct Reading {
        QString text;
        QStringList through;
    };
    QList<Reading> level;
    for (const QString& text : texts)
        level << Reading{text, {}};
    const ViewNames bodyNames{names.traced, {}};
    bool found = false;
    while (!level.isEmpty()) {
        QList<QList<Name>> named;
        QList<Name> all;
        for (const Reading& reading : std::as_const(level)) {
            const bool body = !reading.through.isEmpty();
            named << namesIn(reading.text, body ? bodyNames : names, body);
            all += named.constLast();
        }
        lookUpViews(all);
        QList<Reading> next;
        for (qsizetype r = 0; r < level.size(); ++r) {
            const Reading& reading = level[r];
            for (const Name& name : std::as_const(named[r])) {
                const std::optional<View> view = m_views.value(lowerKey(name.database, name.name));
                // A traced statement reads no view whose body the login may not see.
                if (!view || (names.traced && view->body.trimmed().isEmpty()))
                    continue;
                found = true;
                const QString key = lowerKey(view->database, view->name);
                if (checked.contains(key))
                    continue;
                if (reading.through.size() >= MaxViewDepth || checked.size() >= MaxViews)
                    throw OleDbError(OleDbError::ErrorsInCommand,
                                     QStringLiteral("The statement reads more views, or views within views deeper, than the "
                                                    "program checks (%1 views, %2 within each other), up to the view \"%3.%4\".")
                                         .arg(MaxViews)
                                         .arg(MaxViewDepth)
                                         .arg(view->database, view->name));
                checked.insert(key);
                checkViewBody(*view, reading.through);
                next << Reading{view->body, reading.through + QStringList{view->database + QLatin1Char('.') + view->name}};
            }
        }
        level = next;
    }
    return found;
}

// A name of the text may be a view: of the session's database when it stands alone, of the database before it when
// qualified, wherever it stands (a column of the same name costs a place in the catalog's query, never a view left
// out). Only a name that is called or qualifies a column (a relation's own name stands alone where the statement
// reads it), or one the statement gives a common table or an alias of its own, is taken for no view. The server's own
// databases are left out: what a statement reads of them is on the relations' list or refused.
QList<MariaDbStatementCheck::Name> MariaDbStatementCheck::namesIn(const QString& text, const ViewNames& names,
                                                                  bool qualifiedOnly) const
{
    const QList<SqlToken> words = tokensOf(text);
    QList<Name> found;
    QSet<QString> seen;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // A name before "(" is called, one before "." qualifies a column (or is a database): no view is either.
        if (!isName(words[i]) || (i + 1 < words.size() && (words[i + 1].is(QLatin1Char('(')) || words[i + 1].is(QLatin1Char('.')))))
            continue;
        const bool qualified = i >= 2 && words[i - 1].is(QLatin1Char('.')) && isName(words[i - 2]);
        // The third part of "database.table.column" is a column.
        if ((qualified && i >= 3 && words[i - 3].is(QLatin1Char('.')))
            || (!qualified && (qualifiedOnly || names.own.contains(words[i].text.toLower()))))
            continue;
        const QString database = qualified ? words[i - 2].text : m_database;
        const QString key = lowerKey(database, words[i].text);
        if (database.isEmpty() || isServerDatabase(database) || seen.contains(key))
            continue;
        seen.insert(key);
        found << Name{database, words[i].text};
    }
    return found;
}

void MariaDbStatementCheck::lookUpViews(const QList<Name>& names)
{
    // Each name as written, and in lower case for a server that keeps names so, by database.
    QMap<QString, QStringList> spellings;
    QList<Name> asked;
    for (const Name& n : names) {
        const QString key = lowerKey(n.database, n.name);
        if (m_views.contains(key))
            continue;
        m_views.insert(key, std::nullopt);
        asked << n;
        spellings[n.database] << n.name;
        spellings[n.database.toLower()] << n.name.toLower();
    }
    if (asked.isEmpty())
        return;
    // The names go in as hexadecimal digits: nothing of them can change the query. Each database is a select of
    // its own, so that the server lists that database's files alone and opens only the views named (it tests each
    // file's name before it opens it). The limit stands in for the session's row limit, which holds for every query
    // until the statement has run.
    const auto hex = [](const QString& text) { return "X'" + text.toUtf8().toHex() + '\''; };
    QList<QByteArray> selects;
    for (auto it = spellings.constBegin(); it != spellings.constEnd(); ++it) {
        QStringList tables = it.value();
        tables.removeDuplicates();
        QList<QByteArray> list;
        for (const QString& table : std::as_const(tables))
            list << hex(table);
        selects << "SELECT TABLE_SCHEMA, TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = "
                       + hex(it.key()) + " AND TABLE_NAME IN (" + list.join(", ") + ")";
    }
    QHash<QPair<QString, QString>, QString> bodies;
    for (const QList<QByteArray>& row : rowsOf(m_mysql, selects.join(" UNION ALL ") + " LIMIT 18446744073709551615"))
        if (row.size() == 3)
            bodies.insert({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])}, QString::fromUtf8(row[2]));
    for (const Name& n : std::as_const(asked)) {
        for (const QPair<QString, QString>& spelling : {qMakePair(n.database, n.name), qMakePair(n.database.toLower(), n.name.toLower())}) {
            const auto body = bodies.constFind(spelling);
            if (body != bodies.constEnd()) {
                m_views.insert(lowerKey(n.database, n.name), View{spelling.first, spelling.second, *body});
                break;
            }
        }
    }
}

void MariaDbStatementCheck::checkViewBody(const View& view, const QStringList& through) const
{
    QString name = QStringLiteral("\"%1.%2\"").arg(view.database, view.name);
    if (!through.isEmpty())
        name += QStringLiteral(" (through \"%1\")").arg(through.join(QLatin1String("\", \"")));
    if (view.body.trimmed().isEmpty())
        throw OleDbError(OleDbError::ErrorsInCommand,
                         QStringLiteral("The statement reads the view %1, whose body this login may not see, so what the view "
                                        "reads cannot be checked: ask the database's administrator for the SHOW VIEW privilege "
                                        "on it, or read the tables beneath it through a view of this login's own.")
                             .arg(name));
    try {
        checkNormalised(view.body, Form::View, view.database);
        checkQualifiedRelations(tokensOf(view.body));
    } catch (const OleDbError& e) {
        throw OleDbError(OleDbError::Number(e.number()),
                         QStringLiteral("The statement reads the view %1, whose body a data source may not run: %2")
                             .arg(name, e.description()));
    }
}

} // namespace sources::mariadb
