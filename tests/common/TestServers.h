/*
 * Supplies database tests with server addresses, fixture tables and connection texts, all drawn
 * from the LUMETRA_TEST_<name>_* variables. A Server holds one address and opens connections that
 * Qt keeps in its registry by name. AdminSession opens one of these when it is made, finds it
 * again by name for each statement, and drops its tables before it closes and unregisters the
 * connection. connectionTexts spells the same address once for the Qt driver and once for ODBC.
 */
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testing_support {

// One server started by scripts/servers.sh, reached with its administrator for fixtures.
struct Server {
    QString name;      // PG or MARIADB
    QString qtDriver;  // QPSQL or QMYSQL
    QString host, user, password, database;
    int port = 0;

    static Server fromEnvironment(const QString& name, const QString& qtDriver)
    {
        auto env = [&](const char* key) {
            // For name PG and key HOST this reads LUMETRA_TEST_PG_HOST. An unset variable gives an
            // empty string, and an unset PORT becomes 0, without any failure here.
            return qEnvironmentVariable(QStringLiteral("LUMETRA_TEST_%1_%2").arg(name, QLatin1String(key)).toUtf8().constData());
        };
        // The values are matched to the members by position, so a change in the order of the
        // fields must be repeated here.
        return Server{name, qtDriver, env("HOST"), env("USER"), env("PASSWORD"), env("DATABASE"), env("PORT").toInt()};
    }
    static Server named(const QString& name)
    {
        // Any name but PG gets the MySQL driver.
        return fromEnvironment(name, name == QLatin1String("PG") ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"));
    }
    // A session of the administrator through the Qt driver, under that connection name.
    QSqlDatabase open(const QString& connectionName) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(qtDriver, connectionName);
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(user);
        db.setPassword(password);
        db.setDatabaseName(database);
        // The result is not looked at here: the caller must ask isOpen() on the returned handle,
        // as AdminSession does.
        db.open();
        return db;
    }
};

// A fixture table with a name of this process, made and dropped through the administrator.
class AdminSession {
public:
    // The connection is named after the server (admin-PG), and Qt replaces a connection when its
    // name is added again, so two sessions of one server must not overlap.
    explicit AdminSession(const Server& s)
        : m_name(QStringLiteral("admin-%1").arg(s.name))
    {
        const QSqlDatabase db = s.open(m_name);
        if (!db.isOpen())
            ADD_FAILURE() << db.lastError().text().toStdString();
    }
    ~AdminSession()
    {
        // IF EXISTS covers a name that table() gave out but for which no table was made.
        for (const QString& t : m_tables)
            exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t));
        // The false keeps Qt from reopening the connection just to close it. The temporary handle
        // is gone by the end of this statement, as removeDatabase needs no handle or query to be
        // left in use.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    void exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql))
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    int count(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        // A failed statement or an empty result gives -1, which no SELECT COUNT(*) can return.
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    QString table(const QString& stem)
    {
        // Only reserves the name; the test creates the table itself through exec(). Stem itens in
        // process 4711 gives itens_4711, which keeps test processes running side by side apart.
        const QString t = QStringLiteral("%1_%2").arg(stem).arg(QCoreApplication::applicationPid());
        m_tables.append(t);
        return t;
    }

private:
    QString m_name;
    QStringList m_tables;
};

// Connection texts of one server: through its Qt driver and through its ODBC driver.
inline QList<QPair<QString, QString>> connectionTexts(const Server& s, const QString& password)
{
    if (s.name == QLatin1String("PG")) {
        return {
            {QStringLiteral("Qt driver"),
             QStringLiteral("Provider=QPSQL;Server=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
                 .arg(s.host).arg(s.port).arg(s.database, s.user, password)},
            {QStringLiteral("ODBC"),
             QStringLiteral("Provider=MSDASQL;Extended Properties='Driver={PostgreSQL Unicode};Server=%1;Port=%2;"
                            "Database=%3;UID=%4;PWD=%5'")
                 .arg(s.host).arg(s.port).arg(s.database, s.user, password)},
        };
    }
    return {
        {QStringLiteral("Qt driver"),
         QStringLiteral("Provider=QMYSQL;Server=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
             .arg(s.host).arg(s.port).arg(s.database, s.user, password)},
        // The MySQL kind's own template shape, served by the MariaDB driver.
        {QStringLiteral("ODBC"),
         QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties='Driver={MySQL ODBC 3.51 Driver};"
                        "Server=%1;Port=%2;Database=%3;User=%4;Password=%5;Option=3'")
             .arg(s.host).arg(s.port).arg(s.database, s.user, password)},
    };
}

} // namespace testing_support
