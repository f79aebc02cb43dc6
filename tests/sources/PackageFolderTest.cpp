// A file source's relative path names a file of the package's own folder, never one of the working directory (a
// desktop launcher's is the user's home, where other programs keep their files at fixed relative paths).
#include "common/AberturasVigiadas.h"
#include "common/ChildProcess.h"
#include "common/OdbcSetup.h"
#include "sources/Connection.h"
#include "sources/OleDbError.h"
#include "sources/Recordset.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <iostream>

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
    EXPECT_EQ(Connection::sourceFile(text, m_package.path()),
              QDir(m_package.path()).filePath(QStringLiteral("dados/vendas.db")));
    EXPECT_EQ(Connection::sourceFile(text, QString()), QString());
    EXPECT_EQ(Connection::sourceFile(QStringLiteral("Provider=QPSQL;Server=h;User ID=u"), m_package.path()), QString());
}

// A kind of file source: its connection text and statement, and how a file of it holding one value is written
// into a folder.
struct FileKind {
    const char* name;
    const char* text;
    const char* statement;
    void (*write)(const QString& folder, const QString& value);
};

void PrintTo(const FileKind& k, std::ostream* out) { *out << k.name; }

void writeCredentials(const QString& folder, const QString& value)
{
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral(".aws")));
    QFile file(QDir(folder).filePath(QStringLiteral(".aws/credentials.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("value\n" + value.toUtf8() + "\n");
}

void writeWorkbook(const QString& folder, const QString& value)
{
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("planilhas")));
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("planilhas/conta.xlsx")));
    lxw_workbook* book = workbook_new(path.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Plan1");
    worksheet_write_string(sheet, 0, 0, "value", nullptr);
    worksheet_write_string(sheet, 1, 0, value.toUtf8().constData(), nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

const FileKind kFileKinds[] = {
    {"TextFolder", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.aws;Extended Properties=\"text;HDR=Yes;FMT=Delimited\"",
     "SELECT value FROM [credentials.csv]", writeCredentials},
    {"Workbook", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=planilhas/conta.xlsx;Extended Properties=\"Excel 12.0 Xml;HDR=YES\"",
     "SELECT value FROM [Plan1$]", writeWorkbook},
};

class FilePackageFolder : public ::testing::TestWithParam<FileKind> {};

// The working directory holds a token where the source's relative path points; the package's folder holds the
// file the source means. The source reads the package's file, with no package folder it is refused, and the token
// is never read; the designer's line names the package's file.
TEST_P(FilePackageFolder, ARelativePathReadsThePackagesFileNeverTheWorkingDirectorys)
{
    const FileKind& kind = GetParam();
    QTemporaryDir package, working;
    kind.write(package.path(), QStringLiteral("package"));
    kind.write(working.path(), QStringLiteral("token-of-the-home-folder"));
    const WorkingDirectory cwd(working.path());
    const QString text = QString::fromUtf8(kind.text);
    const auto read = [&](const QString& folder) {
        Connection c;
        c.setPackageFolder(folder);
        c.open(text);
        const auto rows = c.execute(QString::fromUtf8(kind.statement))->readAll();
        return rows.size() == 1 ? rows.front().front().toString() : QString();
    };
    EXPECT_EQ(read(package.path()), QStringLiteral("package"));
    try {
        const QString value = read(QString());
        ADD_FAILURE() << "a relative path was read against the working directory: " << value.toStdString();
    } catch (const OleDbError& e) {
        EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
        EXPECT_TRUE(e.description().contains(QLatin1String("relative path"))) << e.description().toStdString();
    }
    const QString named = Connection::sourceFile(text, package.path());
    EXPECT_TRUE(named.startsWith(package.path() + QLatin1Char('/'))) << named.toStdString();
    EXPECT_EQ(Connection::sourceFile(text, QString()), QString());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilePackageFolder, ::testing::ValuesIn(kFileKinds),
                         [](const ::testing::TestParamInfo<FileKind>& info) { return std::string(info.param.name); });

// An Access database goes to the mdbtools driver by its full path in the package's folder: the driver never opens
// the working directory's file of that name.
TEST(AccessPackageFolder, TheDriverIsGivenThePackagesFile)
{
    QTemporaryDir package, working;
    QFile planted(QDir(working.path()).filePath(QStringLiteral("base.mdb")));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("the working directory's database");
    planted.close();
    const WorkingDirectory cwd(working.path());
    testing_support::AberturasVigiadas opened(working.path());
    ASSERT_TRUE(opened.vigiando());
    const QString text = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=base.mdb");
    EXPECT_EQ(Connection::sourceFile(text, package.path()), QDir(package.path()).filePath(QStringLiteral("base.mdb")));
    for (const QString& folder : {package.path(), QString()}) {
        try {
            Connection c;
            c.setPackageFolder(folder);
            c.open(text);
            c.tables();
        } catch (const OleDbError&) {  // no database in the package's folder, or no folder at all
        }
    }
    EXPECT_EQ(opened.abertos(), QStringList());
}

// How a text opened in openInTheFolder ended.
enum Opened { Read = 0, RefusedAsItsOwnProvidersDatabase = 1, Failed = 2, MovedTheWorkingDirectory = 3 };

// As a desktop launcher starts the program, in the user's folder (the first argument): opens the text (the second)
// and lists its tables. A process of its own, so that the driver manager reads the drivers the test registered.
const testing_support::ChildRoutine openInTheFolder("openInTheFolder", [](const QStringList& arguments) {
    const QString folder = QDir(arguments.value(0)).canonicalPath();
    if (!QDir::setCurrent(folder))
        return int(MovedTheWorkingDirectory);
    Opened opened = Read;
    try {
        Connection c;
        c.setConnectionTimeout(5);
        c.open(arguments.value(1));
        c.tables();
    } catch (const OleDbError& e) {
        std::cerr << e.description().toStdString() << std::endl;
        opened = e.description().contains(QLatin1String("its own provider")) ? RefusedAsItsOwnProvidersDatabase : Failed;
    }
    return int(QDir::currentPath() == folder ? opened : MovedTheWorkingDirectory);
});

// SQLite's ODBC library registered under a name of no database, from a copy of its file under a name of none: the
// program cannot tell the driver, and a text naming a database file by a relative path would have it make that file
// in the working directory (a desktop launcher's is the user's home). The driver works in a folder of its own, where
// no file can be made: nothing appears in the working directory, which stays the program's. By its full path the
// driver opens the database, which is then refused as one that SQLite's own reader reads.
TEST(UnknownOdbcDriver, MakesNoFileInTheWorkingDirectory)
{
    testing_support::OdbcSetup odbc;
    odbc.registerDrivers({{QStringLiteral("Acme Files"),
                           odbc.copyOf(testing_support::OdbcSetup::library(QStringLiteral("libsqlite3odbc.so")),
                                       QStringLiteral("libacme.so"))}});
    QTemporaryDir home, package;
    writeDatabase(package.path(), QStringLiteral("package"));
    EXPECT_EQ(testing_support::runChild(QStringLiteral("openInTheFolder"),
                                        {home.path(), QStringLiteral("Driver={Acme Files};Database=vendas.db")}),
              Failed);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    const QString full = QDir(package.path()).filePath(QStringLiteral("vendas.db"));
    EXPECT_EQ(testing_support::runChild(QStringLiteral("openInTheFolder"),
                                        {home.path(), QStringLiteral("Driver={Acme Files};Database=") + full}),
              RefusedAsItsOwnProvidersDatabase);
}

} // namespace
