#pragma once

#include <QList>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <memory>

namespace sources {
class Session;
}

namespace sources::odbc {

class OdbcCancel;
class OdbcThread;

// One statement of an ODBC session, on the connection's thread (OdbcThread): prepared with the session's time limit
// as its attribute, described by the driver before it runs where the driver can (a statement without result columns
// is refused unexecuted), run, its rows fetched in batches, and closed when this goes. The driver's cancel
// (OdbcCancel) may stop it from its preparation to its close.
class OdbcStatement {
public:
    // The rows one fetch asks the thread for.
    static constexpr int Batch = 512;

    // Throws OleDbError as Session::read does.
    OdbcStatement(const Session& session, std::shared_ptr<OdbcThread> thread, std::shared_ptr<OdbcCancel> cancel,
                  const QString& statement, bool describe);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // The result's columns.
    const QSqlRecord& record() const { return m_record; }
    // The next rows, at most `count`; none after the last. A failure comes after the rows read before it. Throws
    // OleDbError.
    QList<QList<QVariant>> fetch(int count);

private:
    void prepare(const QString& statement, bool describe);
    void run();
    void close() noexcept;

    const Session& m_session;
    std::shared_ptr<OdbcThread> m_thread;
    std::shared_ptr<OdbcCancel> m_cancel;
    quint64 m_key = 0;  // the statement's on the thread; 0 before it is prepared
    QSqlRecord m_record;
    bool m_last = false;    // the last row was fetched
    QSqlError m_failure;    // met after the rows fetched last
};

} // namespace sources::odbc
