/*
 * Runs one SQLite statement from text to rows. The constructor compiles the text and refuses an
 * empty one or one with more behind the first statement, so a constructed object holds a prepared
 * statement. The usual order is bindAll(), then step() until it returns false, with row() after
 * each true, using the list from declaredTypes(). Failures surface as exceptions.
 */
#include "platform/ado/Statement.h"

#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/SqlValue.h"

#include <sqlite3.h>

namespace platform::ado {

namespace {
const QString kSource = QStringLiteral("Command");

// Semicolons count as blanks, so "DELETE FROM t; ;" passes. A comment after the semicolon does not
// and is refused like a second statement.
bool onlyBlanks(const char* tail)
{
    // The cast keeps bytes of 0x80 and above from turning negative where char is signed, which
    // would give isSpace a wrong character code.
    for (; tail && *tail; ++tail)
        if (!QChar::isSpace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    return true;
}
} // namespace

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &m_statement, &tail);
    if (rc != SQLITE_OK)
        throw sqliteError(db, sqlite3_extended_errcode(db), kSource);
    // SQLite reports success but gives no statement for a text of only blanks or comments.
    if (!m_statement)
        throw RuntimeError(ErrorNumbers::SyntaxError, QStringLiteral("The command text is empty."), kSource);
    if (!onlyBlanks(tail)) {
        // The destructor does not run for an object whose constructor throws, so the statement
        // must be finalised here.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw RuntimeError(ErrorNumbers::SyntaxError, QStringLiteral("Characters found after end of SQL statement."), kSource);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

void Statement::bindAll(const QList<Variant>& values)
{
    const int marks = sqlite3_bind_parameter_count(m_statement);
    // SQLite treats an unbound mark as NULL, so without this check too few values would silently
    // run as NULLs.
    if (marks != values.size())
        throw RuntimeError(ErrorNumbers::MissingParameter,
                           QStringLiteral("The statement has %1 parameter marks but %2 values were given.")
                               .arg(marks).arg(values.size()),
                           kSource);
    for (int i = 0; i < values.size(); ++i)
        SqlValue::bind(m_statement, i + 1, values[i]);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw sqliteError(m_db, sqlite3_extended_errcode(m_db), kSource);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString Statement::columnName(int col) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, col));
}

QList<int> Statement::declaredTypes() const
{
    QList<int> types;
    for (int i = 0; i < columnCount(); ++i)
        types << SqlValue::typeForDeclared(sqlite3_column_decltype(m_statement, i));
    return types;
}

// Valid only after step() returned true. The length of types decides how many columns are read,
// and the values are copies that outlive the next step().
QList<Variant> Statement::row(const QList<int>& types) const
{
    QList<Variant> values;
    values.reserve(types.size());
    for (int i = 0; i < types.size(); ++i)
        values << SqlValue::read(m_statement, i, types[i]);
    return values;
}

} // namespace platform::ado
