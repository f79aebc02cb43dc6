#pragma once

#include "sources/Recordset.h"
#include "sources/RowStream.h"

#include <QList>
#include <QString>

#include <memory>

namespace sources {

class ConnectionInterrupt;
class Session;

// A table or view of a data source, as its schema lists it.
struct TableEntry {
    QString name;
    QString type;  // "TABLE", "VIEW" or "SYSTEM TABLE"
};

// A connection to a data source named by a connection text of any connection kind. Every
// statement runs read-only; errors are OleDbError with the numbers the callers' messages expect.
// A connection and its recordsets belong to the thread that opened it (a Qt SQL rule); only its
// interrupter may be used from other threads.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Seconds; 0 waits without limit.
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    int connectionTimeout() const { return m_connectionTimeout; }
    int commandTimeout() const { return m_commandTimeout; }

    // The folder of the package the source belongs to: a relative path of a connection text (a database file, a
    // folder of text files, a workbook) is read against it, never against the working directory. Empty (the
    // default): such a path is refused.
    void setPackageFolder(const QString& folder) { m_packageFolder = folder; }
    const QString& packageFolder() const { return m_packageFolder; }

    void open(const QString& connectionText);
    // The full path of the file or folder a connection text names (a SQLite or Access database, a folder of text
    // files, a workbook), read as open() reads it with the package folder given; empty for a text of a server, or
    // one that open() would refuse.
    static QString sourceFile(const QString& connectionText, const QString& packageFolder);
    void close();
    bool isOpen() const { return m_session != nullptr; }

    // The one way to stop what the connection runs from another thread, also while the thread that runs
    // it waits for the server, and to keep it from running anything more: interrupter()->interrupt().
    // Held by a shared pointer, it stays valid however long the connection lives.
    const std::shared_ptr<ConnectionInterrupt>& interrupter() const { return m_interrupt; }

    // The statement as the source reads it, without the ";" that end it (and those before its first word),
    // which stand outside quotes and comments in the source's dialect; everything else stays as written.
    QString withoutEndingSemicolons(const QString& statement);

    // The tables and views of the source, bare names without schema.
    QList<TableEntry> tables();

    // Runs one statement, checked as Session::read checks it; maxRecords 0 reads every row, any other
    // number asks the source for no more rows than that.
    std::unique_ptr<Recordset> execute(const QString& statement, int maxRecords = 0);
    // Runs one statement for a bulk read of all its rows (same checks as execute). Nothing else runs on the
    // connection while the stream lives: a MariaDB server is still sending its rows.
    std::unique_ptr<RowStream> stream(const QString& statement);
    // Refuses a statement that could not stand inside "(" ... ")" in this source's dialect (a ";",
    // parentheses that do not balance); OleDbError (ErrorsInCommand).
    void checkNestable(const QString& statement);
    // Refuses a field's expression that could be more than one item of a select list in this source's
    // dialect (see StatementScanner::checkExpression).
    void checkExpression(const QString& expression);
    // A column name quoted for this source's SQL.
    QString quoteName(const QString& name);
    // A condition that holds for no row, in this source's SQL.
    QString noRowsCondition();

private:
    Session& session();

    std::shared_ptr<ConnectionInterrupt> m_interrupt;
    std::shared_ptr<Session> m_session;
    int m_connectionTimeout = 15;
    int m_commandTimeout = 30;
    QString m_packageFolder;
};

} // namespace sources
