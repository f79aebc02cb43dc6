/*
 * Lets the server prepare and explain a source statement, and refuses it when it returns no
 * columns, when the server's rewritten text is no query, or when that text calls a denied
 * function. check() sets the session up, prepares the statement, gathers the rewritten texts
 * through normalisedForms() and passes each to checkNormalised(). The caller then runs the read
 * and calls endRead(), which lifts the row limit that check() left in the session. Refusals and
 * failed requests leave as OleDbError.
 */
#include "platform/oledb/MariaDbStatementCheck.h"

#include "platform/oledb/DeniedFunctions.h"
#include "platform/oledb/OleDbError.h"
#include "platform/oledb/SqlTokenizer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <cstring>
#include <memory>

namespace platform::oledb {

namespace {

using Dialect = ProviderPlan::Dialect;

// The code of the note that holds the server's normalised form of the statement.
constexpr unsigned NormalisedFormNote = 1003;
// Room for the optimizer trace of a long statement, in bytes.
constexpr int TraceRoom = 16 * 1024 * 1024;

[[noreturn]] void fail(unsigned number, const char* message)
{
    // Copies the message before throwing, because it belongs to a client handle that may be closed
    // while the exception unwinds.
    const QString text = QString::fromUtf8(message).trimmed();
    if (MariaDbStatementCheck::isLostConnection(number))
        throw OleDbError(OleDbError::ProviderFailure, text);
    throw OleDbError(number == 1054 ? OleDbError::ParameterMissing : OleDbError::ErrorsInCommand, text);
}

// Owns one prepared statement handle and closes it on every way out, exceptions included. Copying
// is ruled out because two owners would close the same handle twice.
class Statement {
public:
    explicit Statement(MYSQL* mysql)
        : m_stmt(mysql_stmt_init(mysql))
    {
        // Without a statement handle the error can only be read from the connection. The qualified
        // name is needed since the member fail() hides the free function.
        if (!m_stmt)
            ::platform::oledb::fail(mysql_errno(mysql), mysql_error(mysql));
    }
    ~Statement() { mysql_stmt_close(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void prepare(const QByteArray& text)
    {
        if (mysql_stmt_prepare(m_stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0)
            fail();
    }
    unsigned columns() const { return mysql_stmt_field_count(m_stmt); }
    // Runs it and throws away its rows.
    void run()
    {
        // Storing the result fetches all rows to the client; the connection would refuse the next
        // command while rows were still waiting.
        if (mysql_stmt_execute(m_stmt) != 0 || mysql_stmt_store_result(m_stmt) != 0)
            fail();
        mysql_stmt_free_result(m_stmt);
    }

private:
    [[noreturn]] void fail() const { ::platform::oledb::fail(mysql_stmt_errno(m_stmt), mysql_stmt_error(m_stmt)); }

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
        // A null result has two meanings: with a field count of 0 the statement, such as SET, has
        // no rows to give; otherwise fetching them failed.
        if (mysql_field_count(mysql) != 0)
            fail(mysql_errno(mysql), mysql_error(mysql));
        return rows;
    }
    const unsigned columns = mysql_num_fields(result.get());
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        QList<QByteArray> values;
        // The length is passed along because a value may contain zero bytes. An SQL NULL becomes a
        // null QByteArray, which later reads as the number 0.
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

// Walks arrays and objects to any depth, since the texts sit inside nested steps.
// {"steps":[{"expanded_query":"select 1"}]} yields "select 1". A key of that name whose value is
// no string is searched like any other.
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

// The connection is borrowed: it is not closed here and must outlive this object. The server's
// version string decides which time limit variable and which form of EXPLAIN are used.
MariaDbStatementCheck::MariaDbStatementCheck(st_mysql* mysql, QString sqlMode, int seconds)
    : m_mysql(mysql)
    , m_sqlMode(std::move(sqlMode))
    , m_seconds(seconds)
    , m_mariaDb(QByteArray(mysql_get_server_info(mysql)).contains("MariaDB"))
{
}

bool MariaDbStatementCheck::isLostConnection(unsigned number)
{
    return number == CR_SERVER_GONE_ERROR || number == CR_SERVER_LOST || number == CR_CONNECTION_ERROR
        || number == CR_CONN_HOST_ERROR || number == ER_CONNECTION_KILLED || number == ER_SERVER_SHUTDOWN;
}

int MariaDbStatementCheck::serverVersion() const { return int(mysql_get_server_version(m_mysql)); }

// Drops any rows, but a failure still throws, unlike in quietly().
void MariaDbStatementCheck::exec(const QByteArray& sql) { rowsOf(m_mysql, sql); }

void MariaDbStatementCheck::check(const QString& statement, int maxRows)
{
    // The modes are letters and "_" (the session checked them when it kept them).
    QString settings = QStringLiteral("SET SESSION sql_mode = '%1'").arg(m_sqlMode);
    // The two servers count in different units: a limit of 30 is sent as 30 to MariaDB and as
    // 30000 milliseconds otherwise. The 64-bit product keeps large limits from overflowing an int.
    if (m_seconds > 0)
        settings += m_mariaDb ? QStringLiteral(", SESSION max_statement_time = %1").arg(m_seconds)
                              : QStringLiteral(", SESSION max_execution_time = %1").arg(qint64(m_seconds) * 1000);
    if (maxRows > 0)
        settings += QStringLiteral(", SESSION sql_select_limit = %1").arg(maxRows);
    // The trace has to be on before the EXPLAIN runs, because normalisedForms() reads what that
    // statement left in it.
    settings += QStringLiteral(", SESSION optimizer_trace = 'enabled=on', SESSION optimizer_trace_max_mem_size = %1").arg(TraceRoom);
    exec(settings.toUtf8());
    // Set only once the server has accepted the settings, so that endRead() knows whether there is
    // a row limit to lift.
    m_rowLimit = maxRows > 0;
    QStringList forms;
    try {
        const QByteArray text = statement.toUtf8();
        {
            Statement prepared(m_mysql);
            prepared.prepare(text);
            // Preparing already tells the number of result columns, so a statement without any is
            // refused before it has done anything.
            if (prepared.columns() == 0)
                throw OleDbError(OleDbError::NotAQuery,
                                 QStringLiteral("The statement returns no rows; only queries can serve as a source."));
        }
        forms = normalisedForms(text);
    } catch (...) {
        // Sent quietly, because an error thrown here would replace the one being passed on.
        quietly(m_mysql, "SET SESSION optimizer_trace = 'enabled=off'");
        throw;
    }
    // On the good path a failure does count and throws. The trace is off before the forms are
    // checked, so a refusal below does not leave it on.
    exec("SET SESSION optimizer_trace = 'enabled=off'");
    for (const QString& form : std::as_const(forms))
        checkNormalised(form);
}

void MariaDbStatementCheck::endRead()
{
    // Quiet, so that a read that has already finished does not fail afterwards. The flag is
    // cleared in any case, and a second call does nothing.
    if (m_rowLimit)
        quietly(m_mysql, "SET SESSION sql_select_limit = DEFAULT");
    m_rowLimit = false;
}

QStringList MariaDbStatementCheck::normalisedForms(const QByteArray& statement)
{
    {
        Statement explain(m_mysql);
        explain.prepare((m_mariaDb ? QByteArrayLiteral("EXPLAIN EXTENDED ") : QByteArrayLiteral("EXPLAIN ")) + statement);
        explain.run();
    }
    QStringList forms;
    // Comes straight after the EXPLAIN, as later statements replace the server's list of notes. A
    // row holds level, code and message; the message of the note with the wanted code is the
    // rewritten statement.
    for (const QList<QByteArray>& row : rowsOf(m_mysql, "SHOW WARNINGS"))
        if (row.size() >= 3 && row[1].toUInt() == NormalisedFormNote)
            forms << QString::fromUtf8(row[2]);
    // Without a form there is nothing to search for calls, so the statement is refused instead of
    // being let through.
    if (forms.isEmpty())
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The server did not give its reading of the statement, so it cannot be checked."));
    const Rows trace = rowsOf(m_mysql, "SELECT TRACE, MISSING_BYTES_BEYOND_MAX_MEM_SIZE, INSUFFICIENT_PRIVILEGES "
                                       "FROM information_schema.OPTIMIZER_TRACE");
    for (const QList<QByteArray>& row : trace) {
        if (row.size() < 3)
            continue;
        // A count above 0 means that the trace was cut off, and a call could stand in the lost
        // part.
        if (row[1].toLongLong() > 0)
            throw OleDbError(OleDbError::ProviderFailure,
                             QStringLiteral("The server's reading of the statement is too long to be checked."));
        // A trace the login may not see (it names a view or routine whose text the login cannot read)
        // stays empty; the note alone then names the calls.
        if (row[2].toInt() == 0)
            forms << expandedQueries(row[0]);
    }
    return forms;
}

QStringList MariaDbStatementCheck::expandedQueries(const QByteArray& trace)
{
    // Text that is not valid JSON throws, whereas a valid trace without any such key gives an
    // empty list.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trace, &error);
    if (error.error != QJsonParseError::NoError)
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The server's reading of the statement could not be understood, so it cannot be checked."));
    QStringList out;
    collectExpanded(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), out);
    return out;
}

void MariaDbStatementCheck::checkNormalised(const QString& text)
{
    const QList<SqlToken> tokens = SqlTokenizer::tokenize(text, Dialect::MariaDB);
    qsizetype first = 0;
    // Skips leading parentheses, so that "((select 1) union (select 2))" is judged by its first
    // "select". If nothing but parentheses is left, the test below refuses the text.
    while (first < tokens.size() && tokens[first].is(QLatin1Char('(')))
        ++first;
    if (first >= tokens.size()
        || !(tokens[first].isWord(QLatin1String("select")) || tokens[first].isWord(QLatin1String("with"))
             || tokens[first].isWord(QLatin1String("values"))))
        throw OleDbError(OleDbError::NotAQuery,
                         QStringLiteral("The statement changes data or is no query; only queries can serve as a source."));
    // Stops one token early because each name is judged together with the token after it. In
    // "select sleep(5)" the word sleep is followed by "(" and is refused; a column called sleep
    // has no "(" after it and passes. Quoted names count too, as quoting does not keep a name from
    // being called.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if ((t.kind == SqlToken::Kind::Word || t.kind == SqlToken::Kind::QuotedName) && tokens[i + 1].is(QLatin1Char('('))
            && DeniedFunctions::contains(t.text, Dialect::MariaDB))
            throw OleDbError(OleDbError::ErrorsInCommand,
                             QStringLiteral("The function \"%1\" may not be used in the statement of a data source.")
                                 .arg(t.text.toLower()));
    }
}

} // namespace platform::oledb
