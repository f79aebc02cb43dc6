/*
 * Opens a named Qt connection through a provider, runs checked statements on it and closes it
 * again. Each statement text passes checkText() before the provider gets it. beginStatement() and
 * endStatement() share the count m_openStatements, which decides when the transaction starts and
 * when it is rolled back. Driver errors end in fail(), which chooses the error number and removes
 * passwords from the text.
 */
#include "sources/Session.h"

#include "sources/ConnectionInterrupt.h"
#include "sources/OleDbError.h"
#include "sources/Provider.h"
#include "sources/ProviderRegistry.h"
#include "sources/ReadResult.h"
#include "sources/RowReader.h"
#include "sources/StatementScanner.h"

#include <QAtomicInteger>

#include <new>

namespace sources {

namespace {

QString nextConnectionName()
{
    // Qt finds connections by name, so each session needs its own; the atomic counter keeps names
    // distinct across threads.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("lumetra-source-%1").arg(++counter);
}

} // namespace

Session::Session(ProviderPlan plan, ConnectionString text, int connectionTimeout, int commandTimeout,
                 std::shared_ptr<ConnectionInterrupt> interrupt)
    : m_plan(std::move(plan))
    , m_text(std::move(text))
    , m_name(nextConnectionName())
    , m_connectionTimeout(connectionTimeout)
    , m_commandTimeout(commandTimeout)
    , m_limits(WireLimits::of(connectionTimeout, commandTimeout))
    , m_interrupt(std::move(interrupt))
{
    try {
        // The provider receives this session while m_provider is still null, but the plan, name
        // and limits are already set. The stop request is attached once connected, so setUp() can
        // already be interrupted.
        m_provider = ProviderRegistry::create(m_plan, *this);
        m_provider->connect();
        m_interrupt->attach(m_provider->stopRequest());
        m_provider->setUp();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection is detached,
        // closed and removed here.
        m_interrupt->detach();
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

Session::~Session()
{
    // Nothing interrupts the session once it begins to close.
    m_interrupt->detach();
    {
        // The inner block ends this handle's life before removeDatabase(), which needs every
        // handle to the connection gone.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (m_openStatements > 0 && m_provider->usesTransaction())
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Session::database() const { return QSqlDatabase::database(m_name, false); }

QStringList Session::tables(QSql::TableType kind) { return m_provider->tables(kind); }

int Session::serverVersion() const { return m_provider->serverVersion(); }

void Session::checkText(const QString& statement) const
{
    StatementScanner::check(statement, dialect(), serverVersion());
}

QSqlQuery Session::read(const QString& statement, int maxRows, bool bulk)
{
    checkText(statement);
    return m_provider->read(statement, maxRows, bulk);
}

std::unique_ptr<RowReader> Session::stream(const QString& statement)
{
    checkText(statement);
    return m_provider->stream(statement);
}

QList<Field> Session::fields(const QSqlQuery& query) const { return m_provider->fields(query); }

void Session::beginStatement()
{
    if (m_interrupt->interrupted())
        throw OleDbError(OleDbError::ProviderFailure, ConnectionInterrupt::stoppedText());
    // Statements may overlap: with two open, the count goes 0, 1, 2 and only the first opens the
    // transaction; ending them goes 2, 1, 0 and only the last rolls it back.
    if (m_openStatements == 0) {
        m_provider->startStatements();
        if (m_provider->usesTransaction()) {
            QSqlDatabase db = database();
            if (!db.transaction())
                throw OleDbError(OleDbError::ProviderFailure,
                                 redact(QStringLiteral("The data source cannot run a read-only transaction: %1")
                                            .arg(db.lastError().text())));
        }
    }
    ++m_openStatements;
}

void Session::endStatement()
{
    // An extra call at zero does nothing, so the count cannot go negative.
    if (m_openStatements == 0 || --m_openStatements > 0)
        return;
    m_provider->stopStatements();
    if (m_provider->usesTransaction())
        m_provider->rollback();
}

void Session::failChecked(const OleDbError& error) const
{
    throw OleDbError(OleDbError::Number(error.number()), redact(error.description()));
}

void Session::fail(const QSqlError& error, bool statement) const
{
    // Tested first, because a stopped statement also comes back as a driver error.
    if (m_interrupt->interrupted())
        throw OleDbError(OleDbError::ProviderFailure, ConnectionInterrupt::stoppedText());
    if (ReadResult::isOutOfMemory(error))
        throw std::bad_alloc();
    m_provider->explain(error, statement);
    QString text = error.databaseText().trimmed();
    const QString driverText = error.driverText().trimmed();
    // Joins both texts unless one already holds the other's words: "Unable to execute statement"
    // and "no such table: t" become "Unable to execute statement: no such table: t".
    if (text.isEmpty())
        text = driverText;
    else if (!driverText.isEmpty() && !text.contains(driverText))
        text = driverText + QStringLiteral(": ") + text;
    if (text.isEmpty())
        text = QStringLiteral("The data source reported an error without a description.");
    text = redact(text);
    // A connection lost during a statement counts as a provider failure, not as an error in the
    // statement.
    if (!statement || m_provider->isLostConnection(error))
        throw OleDbError(OleDbError::ProviderFailure, text);
    throw OleDbError(m_provider->isUnknownName(error) ? OleDbError::ParameterMissing : OleDbError::ErrorsInCommand, text);
}

} // namespace sources
