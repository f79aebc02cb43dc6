// A SQLite source's relative path names a file of the package's own folder, never one of the working directory
// (a desktop launcher's is the user's home, where other programs keep their databases at fixed relative paths).
#include "sources/Connection.h"
#include "sources/OleDbError.h"
#include "sources/Recordset.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using sources::Connection;
using sources::OleDbError;

namespace {

// A database file "vendas.db" whose one row says which folder it lies in.
void writeDatabase(const QString& folder, const QString& mark)
{
    const QString name = QStringLiteral("package-folder-") + mark;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("vendas.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE origem (lugar TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO origem VALUES ('%1')").arg(mark)));
    }
    QSqlDatabase::removeDatabase(name);
}

// The working directory of the test, put back when this goes.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const QString& folder)
        : m_saved(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(folder));
    }
    ~WorkingDirectory() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

class SqlitePackageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeDatabase(m_package.path(), QStringLiteral("package"));
        writeDatabase(m_working.path(), QStringLiteral("working"));
        ASSERT_TRUE(QDir(m_package.path()).mkdir(QStringLiteral("dados")));
        ASSERT_TRUE(QFile::copy(QDir(m_package.path()).filePath(QStringLiteral("vendas.db")),
                                QDir(m_package.path()).filePath(QStringLiteral("dados/vendas.db"))));
    }
    QString readPlace(const QString& text, const QString& packageFolder)
    {
        Connection c;
        c.setPackageFolder(packageFolder);
        c.open(text);
        const auto rows = c.execute(QStringLiteral("SELECT lugar FROM origem"))->readAll();
        return rows.size() == 1 ? rows.front().front().toString() : QString();
    }

    QTemporaryDir m_package;
    QTemporaryDir m_working;
};

TEST_F(SqlitePackageFolder, ARelativePathReadsThePackagesFileNotTheWorkingDirectorys)
{
    const WorkingDirectory cwd(m_working.path());
    for (const char* text : {"Provider=QSQLITE;Data Source=vendas.db", "Provider=QSQLITE;Data Source=dados/../vendas.db",
                             "Driver={SQLite3 ODBC Driver};Database=vendas.db",
                             "Provider=QSQLITE;Data Source=./dados/vendas.db"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readPlace(QString::fromLatin1(text), m_package.path()), QStringLiteral("package"));
    }
    // A full path is read as it is, whatever the package's folder.
    const QString full = QDir(m_working.path()).filePath(QStringLiteral("vendas.db"));
    EXPECT_EQ(readPlace(QStringLiteral("Provider=QSQLITE;Data Source=") + full, m_package.path()),
              QStringLiteral("working"));
}

// With no package folder (a new package never saved, or no package at all) a relative path is refused, naming the
// cause; the designer's line shows the file a text reads, and nothing for a text it would refuse.
TEST_F(SqlitePackageFolder, ARelativePathWithNothingToReadItAgainstIsRefused)
{
    const WorkingDirectory cwd(m_working.path());
    Connection c;
    try {
        c.open(QStringLiteral("Provider=QSQLITE;Data Source=vendas.db"));
        ADD_FAILURE() << "a relative path was read against the working directory";
    } catch (const OleDbError& e) {
        EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
        EXPECT_TRUE(e.description().contains(QLatin1String("relative path"))) << e.description().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
    const QString text = QStringLiteral("Provider=QSQLITE;Data Source=dados/vendas.db");
    EXPECT_EQ(Connection::databaseFile(text, m_package.path()),
              QDir(m_package.path()).filePath(QStringLiteral("dados/vendas.db")));
    EXPECT_EQ(Connection::databaseFile(text, QString()), QString());
    EXPECT_EQ(Connection::databaseFile(QStringLiteral("Provider=QPSQL;Server=h;User ID=u"), m_package.path()), QString());
}

} // namespace
