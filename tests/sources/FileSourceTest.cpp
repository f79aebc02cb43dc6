/*
 * Reads SQLite files, folders of delimited text, Excel workbooks and Access databases through the
 * same Connection class, and checks column types, rows, refusals and error texts. Each test works
 * in a temporary folder of its own, opens a connection there and then executes, streams or lists
 * tables. SQLite, text and Excel are held to the same three sales rows, so a source that converts
 * a value differently stands out. Failures are expected as OleDbError, and where the stage does
 * not matter one try block spans opening, executing and reading.
 */
#include "sources/Connection.h"
#include "sources/OleDbError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace platform;
using namespace sources;

namespace {

// The rows shared by the SQLite, text and Excel tests. The third has letters outside ASCII and a
// null amount, so both the decoding and the handling of empty values are covered by one
// comparison. The list is static, so the reference stays good between calls, and a test that needs
// other values must change a copy.
const QList<QList<Variant>>& expectedSales()
{
    static const QList<QList<Variant>> rows = {
        {Variant(1), Variant("Centro"), Variant(10.5), Variant(QDate(2024, 1, 5).startOfDay())},
        {Variant(2), Variant("Norte"), Variant(20.25), Variant(QDate(2024, 2, 10).startOfDay())},
        {Variant(3), Variant(QStringLiteral("S\u00e3o Jo\u00e3o")), Variant::null(), Variant(QDate(2024, 3, 15).startOfDay())},
    };
    return rows;
}

QList<int> typesOf(const QList<Field>& fields)
{
    QList<int> types;
    for (const Field& f : fields)
        types.append(f.type);
    return types;
}

// The bytes go to disk as given, so the caller chooses the encoding. ASSERT_TRUE needs a function
// returning void and leaves only this helper, not the test that called it. The file is closed when
// f goes out of scope, before a source opens it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A SQLite database file made directly, not through the layer under test.
QString makeSqliteFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("vendas.db"));
    {
        // The inner block ends the life of db and q before removeDatabase() is called. Qt warns
        // that a connection is still in use, and its queries stop working, when handles to it are
        // left at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        // The order matters little to the foreign key: SQLite accepts a reference to a table that
        // does not exist yet, and by default does not enforce it, so the sales go in although
        // lojas is created later and stays empty. The view, key and index are there for the schema
        // tests below.
        for (const char* sql : {
                 "CREATE TABLE vendas (id INTEGER, loja VARCHAR(20) REFERENCES lojas (loja), valor DOUBLE, data DATE)",
                 "INSERT INTO vendas VALUES (1, 'Centro', 10.5, '2024-01-05')",
                 "INSERT INTO vendas VALUES (2, 'Norte', 20.25, '2024-02-10')",
                 "INSERT INTO vendas VALUES (3, 'S\u00e3o Jo\u00e3o', NULL, '2024-03-15')",
                 "CREATE VIEW centro AS SELECT * FROM vendas WHERE loja = 'Centro'",
                 "CREATE TABLE lojas (loja VARCHAR(20) PRIMARY KEY)",
                 "CREATE INDEX vendas_loja ON vendas (loja)",
             })
            EXPECT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return path;
}

int countRows(const QString& path)
{
    // Stays -1 when the table cannot be read, so a damaged or missing table is not mistaken for an
    // empty one.
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT count(*) FROM vendas")) && q.next())
            n = q.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return n;
}

QStringList sqliteTexts(const QString& path)
{
    // The first text goes through Qt's own SQLite driver and the second through ODBC. A test that
    // needs just one of them takes the first, so the order counts.
    return {QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(path),
            QStringLiteral("Driver={SQLite3};Database=%1").arg(path)};
}

TEST(SqliteSource, SameRowsThroughTheQtDriverAndOdbc)
{
    QTemporaryDir dir;
    const QString path = makeSqliteFile(dir);
    for (const QString& text : sqliteTexts(path)) {
        SCOPED_TRACE(text.toStdString());
        Connection c;
        c.open(text);
        auto rs = c.execute(QStringLiteral("SELECT id, loja, valor, data FROM vendas ORDER BY id"));
        // Both drivers must report the declared column types alike. The date column is adDBDate
        // here, while the text and Excel sources give adDate for the same values.
        EXPECT_EQ(typesOf(rs->fields()), (QList<int>{adInteger, adVarWChar, adDouble, adDBDate}));
        EXPECT_EQ(rs->readAll(), expectedSales());
        bool table = false;
        bool view = false;
        // Only the two expected entries are looked for, so a driver may list further tables, such
        // as system ones, without failing the test.
        for (const TableEntry& t : c.tables()) {
            table = table || (t.name == QLatin1String("vendas") && t.type == QLatin1String("TABLE"));
            view = view || (t.name == QLatin1String("centro") && t.type == QLatin1String("VIEW"));
        }
        EXPECT_TRUE(table);
        EXPECT_TRUE(view);
    }
}

TEST(SqliteSource, WritesAreRefusedAndTheFileIsUnchanged)
{
    QTemporaryDir dir;
    const QString path = makeSqliteFile(dir);
    // Two statements open with WITH and one with a harmless SELECT before the DELETE, so a check
    // of the first word alone would let them through.
    const QStringList statements = {
        QStringLiteral("INSERT INTO vendas VALUES (9, 'x', 1, '2024-01-01')"),
        QStringLiteral("WITH x AS (SELECT 1) DELETE FROM vendas"),
        QStringLiteral("WITH x AS (SELECT 1) INSERT INTO vendas SELECT * FROM vendas"),
        QStringLiteral("CREATE TABLE copia AS SELECT * FROM vendas"),
        QStringLiteral("SELECT 1; DELETE FROM vendas"),
    };
    for (const QString& text : sqliteTexts(path)) {
        for (const QString& sql : statements) {
            SCOPED_TRACE((text + QStringLiteral(" / ") + sql).toStdString());
            Connection c;
            c.open(text);
            // Execution and reading stand in one expression because the refusal may come at either
            // point. Each statement gets a new connection, so an earlier refusal cannot be what
            // makes a later one fail.
            EXPECT_THROW(c.execute(sql)->readAll(), OleDbError);
        }
        // A locking read, which SQLite's grammar lacks, gets the words it gets on every other database.
        Connection c;
        c.open(text);
        try {
            c.execute(QStringLiteral("SELECT * FROM vendas FOR UPDATE"))->readAll();
            ADD_FAILURE() << "ran";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.description(), OleDbError::locksRows().description());
        }
    }
    // The file is counted through a separate connection after every attempt by both drivers. It
    // still has the three rows of the fixture, so no statement wrote before it raised its error.
    EXPECT_EQ(countRows(path), 3);
}

TEST(SqliteSource, AMissingFileIsAnErrorAndIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nao_existe.db"));
    for (const QString& text : sqliteTexts(path)) {
        SCOPED_TRACE(text.toStdString());
        Connection c;
        try {
            c.open(text);
            c.execute(QStringLiteral("SELECT * FROM vendas"))->readAll();
            ADD_FAILURE() << "read a missing database";
        } catch (const OleDbError& e) {
            EXPECT_FALSE(e.description().isEmpty());
        }
        // SQLite by default creates a database file that is missing when it is opened for writing.
        // An error alone would therefore not be enough: the mistyped path must also leave nothing
        // on disk.
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(TextFolderSource, EachFileIsATableWithTypesFoundFromItsValues)
{
    QTemporaryDir dir;
    // This file has no section in schema.ini and holds UTF-8: the bytes c3 a3 read as one letter.
    // Its third row has nothing between two commas, which must become null without turning the
    // amount column into text.
    writeFile(dir.filePath(QStringLiteral("vendas.csv")),
              "id,loja,valor,data\r\n1,Centro,10.5,2024-01-05\r\n2,Norte,20.25,2024-02-10\r\n"
              "3,\"S\xc3\xa3o Jo\xc3\xa3o\",,2024-03-15\r\n");
    // A semicolon file in the Windows code page, described by schema.ini.
    writeFile(dir.filePath(QStringLiteral("lojas.txt")), "c\xf3" "digo;nome;obs\n7;S\xe3o Jo\xe3o;\"a;b\"\"c\"\n8;Sul;\n");
    // The section is found by the file's name. Its character set makes the single byte f3 in the
    // heading an accented o, which is why the query below can name the column, and its format
    // makes the semicolon the separator.
    writeFile(dir.filePath(QStringLiteral("schema.ini")),
              "[lojas.txt]\r\nFormat=Delimited(;)\r\nCharacterSet=ANSI\r\nColNameHeader=True\r\n");
    const QString text = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=\"text;HDR=Yes;FMT=Delimited\"")
                             .arg(dir.path());
    Connection c;
    c.open(text);
    auto sales = c.execute(QStringLiteral("SELECT * FROM [vendas.csv]"));
    QStringList names;
    for (const Field& f : sales->fields())
        names.append(f.name);
    EXPECT_EQ(names, (QStringList{"id", "loja", "valor", "data"}));
    EXPECT_EQ(typesOf(sales->fields()), (QList<int>{adInteger, adVarWChar, adDouble, adDate}));
    EXPECT_EQ(sales->readAll(), expectedSales());

    // The quoted field "a;b""c" comes back as a;b"c, with its semicolon kept and the doubled quote
    // made one. The row "8;Sul;" ends in a separator, so its third field exists, is empty and
    // reads as null.
    auto shops = c.execute(QStringLiteral("SELECT [c\u00f3digo], nome, obs FROM [lojas.txt] ORDER BY 1"));
    EXPECT_EQ(shops->readAll(), (QList<QList<Variant>>{{Variant(7), Variant(QStringLiteral("S\u00e3o Jo\u00e3o")), Variant("a;b\"c")},
                                                       {Variant(8), Variant("Sul"), Variant::null()}}));
    QStringList tables;
    for (const TableEntry& t : c.tables()) {
        if (t.type == QLatin1String("TABLE"))
            tables.append(t.name);
    }
    tables.sort();
    // The folder also holds schema.ini, which describes the tables and must not be listed as one.
    // The names are sorted first, so the order of the listing is left open.
    EXPECT_EQ(tables, (QStringList{"lojas.txt", "vendas.csv"}));
    EXPECT_THROW(c.execute(QStringLiteral("WITH x AS (SELECT 1) DELETE FROM [vendas.csv]"))->readAll(), OleDbError);
}

TEST(TextFolderSource, WithoutHeaderColumnsAreNumberedAndMixedColumnsAreText)
{
    QTemporaryDir dir;
    // The first column mixes a whole number, a fraction and a word, the second a word, a date and
    // a number. No narrower type fits all values of either, so both fall back to text, and 2.5
    // stays "2.5".
    writeFile(dir.filePath(QStringLiteral("dados.csv")), "1,x\n2.5,2024-01-01\nabc,3\n");
    Connection c;
    c.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=\"text;HDR=No\"").arg(dir.path()));
    auto rs = c.execute(QStringLiteral("SELECT * FROM [dados.csv]"));
    ASSERT_EQ(rs->fields().size(), 2);
    EXPECT_EQ(rs->fields()[0].name, QStringLiteral("F1"));
    EXPECT_EQ(rs->fields()[1].name, QStringLiteral("F2"));
    EXPECT_EQ(typesOf(rs->fields()), (QList<int>{adVarWChar, adVarWChar}));
    // Nothing is lost: every value comes back as the text it was.
    EXPECT_EQ(rs->readAll(), (QList<QList<Variant>>{{Variant("1"), Variant("x")},
                                                     {Variant("2.5"), Variant("2024-01-01")},
                                                     {Variant("abc"), Variant("3")}}));
}

TEST(TextFolderSource, BadFoldersAndFilesGiveClearErrors)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("aberto.csv")), "a,b\n1,\"never closed\n");
    // The first text names a folder that does not exist, the second a real folder whose only file
    // never closes a quote. Both must already fail in open(), before any query names the file.
    const char* texts[] = {
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/nao_existe;Extended Properties=\"text\"",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=\"text\"",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        try {
            Connection c;
            c.open(QString::fromUtf8(t).arg(dir.path()));
            ADD_FAILURE() << "opened";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
}

// Writes the three sales rows as a workbook, with a column of booleans added and a second sheet,
// so that sheets can be told apart by name. The assertions leave only this helper, so after a
// failure here the caller goes on and fails at opening the file.
void makeXlsx(const QString& path)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(wb, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(wb, "Sheet1");
    lxw_worksheet* other = workbook_add_worksheet(wb, "Lojas");
    // A date in a workbook is stored as a plain number. The cell's number format is what marks it
    // as a date, so without this format the column would read as adDouble.
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    const char* heads[] = {"id", "loja", "valor", "data", "ativo"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, c, heads[c], nullptr);
    struct Row {
        double id;
        const char* shop;
        double value;
        bool hasValue;
        lxw_datetime when;
        bool active;
    };
    const Row rows[] = {
        {1, "Centro", 10.5, true, {2024, 1, 5, 0, 0, 0}, true},
        {2, "Norte", 20.25, true, {2024, 2, 10, 0, 0, 0}, false},
        {3, "S\xc3\xa3o Jo\xc3\xa3o", 0, false, {2024, 3, 15, 0, 0, 0}, true},
    };
    for (int r = 0; r < 3; ++r) {
        worksheet_write_number(sheet, r + 1, 0, rows[r].id, nullptr);
        worksheet_write_string(sheet, r + 1, 1, rows[r].shop, nullptr);
        // No cell is written for the missing amount, because a zero would be a value. The reader
        // has to turn the gap into null.
        if (rows[r].hasValue)
            worksheet_write_number(sheet, r + 1, 2, rows[r].value, nullptr);
        // The library takes a pointer to a datetime that is not const, while the table of rows is
        // const, hence the copy.
        lxw_datetime when = rows[r].when;
        worksheet_write_datetime(sheet, r + 1, 3, &when, date);
        worksheet_write_boolean(sheet, r + 1, 4, rows[r].active, nullptr);
    }
    worksheet_write_string(other, 0, 0, "nome", nullptr);
    worksheet_write_string(other, 1, 0, "Sul", nullptr);
    // Closing is what writes the file, and it also frees the workbook with its sheets and formats.
    // None of those pointers may be used after it, and the file cannot be read before it.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

TEST(ExcelSource, XlsxSheetsAreTablesWithTheirCellTypes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vendas.xlsx"));
    makeXlsx(path);
    Connection c;
    c.open(QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended Properties=\"Excel 12.0 Xml;HDR=YES\"").arg(path));
    auto rs = c.execute(QStringLiteral("SELECT * FROM [Sheet1$]"));
    // A workbook stores numbers as floating point, so the id column is adDouble here, although the
    // same ids are adInteger in the SQLite and text sources.
    EXPECT_EQ(typesOf(rs->fields()), (QList<int>{adDouble, adVarWChar, adDouble, adDate, adBoolean}));
    QList<QList<Variant>> expected;
    const bool active[] = {true, false, true};
    for (int r = 0; r < 3; ++r) {
        // Copies the shared row before changing it, so the other tests still see whole-number ids.
        // The id becomes a double and the boolean of the fifth column is added at the end.
        QList<Variant> row = expectedSales()[r];
        row[0] = Variant(static_cast<double>(r + 1));
        row.append(Variant(active[r]));
        expected.append(row);
    }
    EXPECT_EQ(rs->readAll(), expected);
    EXPECT_EQ(c.execute(QStringLiteral("SELECT nome FROM [Lojas$]"))->readAll(), (QList<QList<Variant>>{{Variant("Sul")}}));
}

TEST(ExcelSource, DamagedOrMissingWorkbooksGiveClearErrors)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("lixo.xlsx")), "not a zip archive");
    writeFile(dir.filePath(QStringLiteral("lixo.xls")), "not a workbook either, just text of some length");
    // Damaged and missing files are tried in both formats, since xlsx is a zip archive and xls is
    // not. All four must fail when the connection opens, with the same error number.
    const char* texts[] = {
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1/lixo.xlsx;Extended Properties=\"Excel 12.0 Xml;HDR=YES\"",
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1/falta.xlsx;Extended Properties=\"Excel 12.0 Xml;HDR=YES\"",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/lixo.xls;Extended Properties=\"Excel 8.0;HDR=Yes;IMEX=1\"",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/falta.xls;Extended Properties=\"Excel 8.0;HDR=Yes;IMEX=1\"",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        try {
            Connection c;
            c.open(QString::fromUtf8(t).arg(dir.path()));
            ADD_FAILURE() << "opened";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
}

} // namespace

namespace {

TEST(AccessSource, AccessKindsGoThroughTheMdbtoolsDriverAndBadFilesFailClearly)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("lixo.mdb")), "no Access database here");
    // One file exists but is no database, the other is missing. Both texts carry a password so
    // that the check below can show that the error text does not repeat it, whichever driver
    // message it is built from.
    const char* texts[] = {
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/lixo.mdb;Jet OLEDB:Database Password=Pw-Access-5",
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1/falta.accdb;Jet OLEDB:Database Password=Pw-Access-5",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        try {
            Connection c;
            c.open(QString::fromUtf8(t).arg(dir.path()));
            c.execute(QStringLiteral("SELECT * FROM vendas"))->readAll();
            ADD_FAILURE() << "read an Access database that is not there";
        } catch (const OleDbError& e) {
            // Without the mdbtools driver the kind has no provider at all.
            EXPECT_TRUE(e.number() == OleDbError::ProviderFailure || e.number() == OleDbError::ProviderNotFound);
            EXPECT_FALSE(e.description().contains(QStringLiteral("Pw-Access-5")));
        }
    }
}

} // namespace

namespace {

TEST(SqliteSource, StatementsCannotLoadExtensions)
{
    QTemporaryDir dir;
    const QString path = makeSqliteFile(dir);
    // A library that exists, so only a refusal (not a missing file) stops the load.
    const QString library = QStringLiteral("/lib/x86_64-linux-gnu/libm.so.6");
    for (const QString& text : sqliteTexts(path)) {
        SCOPED_TRACE(text.toStdString());
        Connection c;
        c.open(text);
        try {
            c.execute(QStringLiteral("SELECT load_extension('%1')").arg(library))->readAll();
            ADD_FAILURE() << "loaded a library";
        } catch (const OleDbError& e) {
            // The number says that the statement was refused, as opposed to a failure to open the
            // source.
            EXPECT_EQ(e.number(), OleDbError::ErrorsInCommand);
        }
    }
}

TEST(SqliteSource, JsonTableFunctionsAndLongRecursiveQueriesRunOtherTableFunctionsDoNot)
{
    QTemporaryDir dir;
    const QString path = makeSqliteFile(dir);
    // Read as delimited text, the second field is the JSON object {"a": [1, 2]}, with its comma
    // kept by the outer quotes and each doubled quote made one.
    writeFile(dir.filePath(QStringLiteral("lojas.csv")), "loja,info\nCentro,\"{\"\"a\"\": [1, 2]}\"\n");
    // The text folder joins the two SQLite texts because it must answer the same statements, allow
    // the same functions and refuse the same ones.
    QStringList sources = sqliteTexts(path);
    sources << QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=\"text;HDR=Yes;FMT=Delimited\"")
                   .arg(dir.path());
    // Each statement and its rows, every value as a text.
    const QList<std::pair<QString, QList<QStringList>>> reads = {
        {QStringLiteral("SELECT key, value FROM json_each('{\"x\": 1, \"y\": \"b\"}') ORDER BY key"),
         {{QStringLiteral("x"), QStringLiteral("1")}, {QStringLiteral("y"), QStringLiteral("b")}}},
        {QStringLiteral("SELECT count(*), max(fullkey) FROM json_tree('{\"a\": [1, {\"b\": 2}]}')"),
         {{QStringLiteral("5"), QStringLiteral("$.a[1].b")}}},
        {QStringLiteral("SELECT sum(j.value) FROM (SELECT '[1, 2, 3]' AS d) t, json_each(t.d) j"), {{QStringLiteral("6")}}},
        {QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) SELECT count(*), sum(n) FROM c"),
         {{QStringLiteral("1000"), QStringLiteral("500500")}}},
    };
    // Turns every value into text so that the comparison does not depend on the type a source
    // gives to a computed column. The json_tree case, for example, counts 5 nodes: the root, the
    // array, the number 1, the inner object and its 2.
    const auto texts = [](const QList<QList<Variant>>& rows) {
        QList<QStringList> out;
        for (const QList<Variant>& row : rows) {
            out << QStringList();
            for (const Variant& v : row)
                out.last() << v.toString();
        }
        return out;
    };
    for (const QString& text : sources) {
        Connection c;
        c.open(text);
        for (const auto& [sql, rows] : reads) {
            SCOPED_TRACE((text + QStringLiteral(": ") + sql).toStdString());
            try {
                EXPECT_EQ(texts(c.execute(sql)->readAll()), rows);
                // The same statement has to pass on the streaming path too. Asking for one row is
                // enough to show that it was accepted and ran.
                auto stream = c.stream(sql);
                EXPECT_TRUE(stream->next());
            } catch (const OleDbError& e) {
                ADD_FAILURE() << "refused: " << e.description().toStdString();
            }
        }
        // The pragma functions that describe the schema list the tables and each one's columns, indexes and foreign
        // keys.
        const QString tables = QStringLiteral(
            "SELECT m.name, count(p.name), (SELECT count(*) FROM pragma_table_xinfo(m.name)), "
            "(SELECT count(*) FROM pragma_index_list(m.name)), (SELECT count(*) FROM pragma_foreign_key_list(m.name)), "
            "(SELECT count(*) FROM pragma_index_list(m.name) i, pragma_index_info(i.name)), "
            "(SELECT count(*) FROM pragma_index_list(m.name) i, pragma_index_xinfo(i.name)), "
            "(SELECT l.type || ' ' || l.ncol FROM pragma_table_list l WHERE l.schema = 'main' AND l.name = m.name) "
            "FROM sqlite_master m, pragma_table_info(m.name) p "
            "WHERE m.type = 'table' GROUP BY m.name ORDER BY m.name");
        // The counts are columns twice, indexes, foreign keys, index key columns and all index
        // columns, then the kind and width. For vendas this gives 4, 4, 1, 1, 1 and 2: its one
        // index has one key column, and the extended listing adds the rowid. The primary key of
        // lojas brings an index of its own, and the view is left out by the type filter.
        const QList<QStringList> described = text.contains(QLatin1String("Jet"))
            ? QList<QStringList>{{QStringLiteral("lojas.csv"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("0"),
                                  QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("table 2")}}
            : QList<QStringList>{{QStringLiteral("lojas"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                                  QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("table 1")},
                                 {QStringLiteral("vendas"), QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("1"),
                                  QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("table 4")}};
        try {
            EXPECT_EQ(texts(c.execute(tables)->readAll()), described) << text.toStdString();
        } catch (const OleDbError& e) {
            ADD_FAILURE() << "refused: " << e.description().toStdString();
        }
        // Any other pragma function stays refused, and the refusal names it: the files behind the database, the
        // program's build and functions, and the pragmas that set something.
        for (const char* pragma : {"pragma_database_list", "pragma_compile_options", "pragma_function_list",
                                   "pragma_user_version", "pragma_writable_schema", "pragma_writable_schema(1)",
                                   "pragma_journal_mode('main')"}) {
            const QString name = QString::fromLatin1(pragma).section(QLatin1Char('('), 0, 0);
            SCOPED_TRACE(pragma);
            try {
                c.execute(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(pragma)))->readAll();
                ADD_FAILURE() << "read";
            } catch (const OleDbError& e) {
                EXPECT_TRUE(e.description().contains(name)) << e.description().toStdString();
            }
        }
    }
}

// A statement longer than the session compiles (1,000,000 bytes) is refused with a message that says so, by both
// drivers, read as a recordset or streamed: SQLite's own message speaks of a long value. One of that length still
// runs.
TEST(SqliteSource, AStatementLongerThanTheSessionCompilesIsRefusedSayingSo)
{
    QTemporaryDir dir;
    const QString path = makeSqliteFile(dir);
    QStringList aliases;
    // The hundred thousand aliases make a statement of about 1.59 million characters that also has
    // far more columns than SQLite allows by default. The error must still be the one about
    // length. The text is plain ASCII, so its size in characters is its size in bytes.
    for (int i = 1; i <= 100000; ++i)
        aliases << QStringLiteral("loja AS a%1").arg(i);
    const QString ofAliases = QStringLiteral("SELECT %1 FROM vendas").arg(aliases.join(QStringLiteral(", ")));
    // Blanks within the statement, which nothing trims.
    const auto ofLength = [](int bytes) {
        // The fixed words take 22 characters, 11 on each side of the blanks, so the result has
        // exactly the length asked for: 1000000 gives 999978 blanks.
        return QStringLiteral("SELECT loja%1FROM vendas").arg(QString(bytes - 22, QLatin1Char(' ')));
    };
    const QString longest = ofLength(1000000);
    for (const QString& text : sqliteTexts(path)) {
        Connection c;
        c.open(text);
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(text.toStdString() + (streamed ? ", streamed" : ", recordset"));
            for (const QString& sql : {ofAliases, ofLength(1000001)}) {
                try {
                    if (streamed)
                        c.stream(sql)->next();
                    else
                        c.execute(sql)->readAll();
                    ADD_FAILURE() << "read a statement of " << sql.size() << " bytes";
                } catch (const OleDbError& e) {
                    EXPECT_EQ(e.number(), OleDbError::ErrorsInCommand);
                    // The message must give both the statement's own length and the limit, so that
                    // a reader can tell how far over it is. For the shortest refused text these
                    // are 1000001 and 1000000.
                    EXPECT_TRUE(e.description().contains(QString::number(sql.size()))
                                && e.description().contains(QStringLiteral("1000000")))
                        << e.description().toStdString();
                }
            }
            if (streamed)
                EXPECT_TRUE(c.stream(longest)->next());
            else
                EXPECT_FALSE(c.execute(longest)->readAll().isEmpty());
        }
    }
}

TEST(SqliteSource, ARunawayQueryStopsAtItsTimeLimitAndOnlyPlainFunctionsRun)
{
    QTemporaryDir dir;
    const QString path = makeSqliteFile(dir);
    const QString text = sqliteTexts(path).first();
    // The recursion has no WHERE to end it, and max() cannot give a row before the recursion is
    // done. Even the first step of a stream therefore has to be broken off by the time limit, set
    // to one second below.
    const QString endless = QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT max(n) FROM c");
    Connection c;
    c.setCommandTimeout(1);
    c.open(text);
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "recordset");
        QElapsedTimer clock;
        clock.start();
        try {
            if (streamed)
                c.stream(endless)->next();
            else
                c.execute(endless)->readAll();
            ADD_FAILURE() << "the query ran to its end";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ErrorsInCommand);
            EXPECT_TRUE(e.description().contains(QStringLiteral("time limit"))) << e.description().toStdString();
        }
        // The bound is far above the limit of one second, so a busy machine does not fail the
        // test, while a limit that never acts does.
        EXPECT_LT(clock.elapsed(), 60000);  // stopped, not run for ever
    }

    // The second name is written in double quotes, which SQLite also accepts for a function, so
    // the refusal must not depend on how the name is spelled in the text.
    for (const char* sql : {"SELECT randomblob(1000000000)", "SELECT \"zeroblob\"(5) FROM vendas", "SELECT sqlite_compileoption_get(1)"}) {
        SCOPED_TRACE(sql);
        try {
            c.execute(QString::fromUtf8(sql))->readAll();
            ADD_FAILURE() << "a denied function ran";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ErrorsInCommand);
            EXPECT_TRUE(e.description().contains(QStringLiteral("may not be used"))) << e.description().toStdString();
        }
    }
    // Calls whose cost grows with the product of their arguments' sizes, or that build a gigantic value, on many
    // rows: none may hold a statement long past its limit, though the limit is looked at only between steps.
    // Unchecked, the slowest of them runs for tens of seconds; the bound leaves room for a slow, busy machine.
    const QString manyRows = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200), "
                                        "v AS (SELECT printf('%.*c', 2000000, 'a') || i AS h, printf('%.*c', 2000, 'a') || 'b' AS n FROM c) ");
    // In each of the 200 rows, h is two million letters a followed by the row number, and n is
    // 2000 letters a followed by b. As h holds no b, a plain search compares almost all of n at
    // every position, about 4 billion steps a row. The LIKE and GLOB patterns put a wildcard after
    // each of the 2000 letters.
    const QStringList slow = {
        QStringLiteral("SELECT length(printf('%.*c', 2000000000, 'x'))"),
        QStringLiteral("SELECT length(printf('%2000000000d', 1))"),
        manyRows + QStringLiteral("SELECT sum(instr(h, n)) FROM v"),
        manyRows + QStringLiteral("SELECT sum(length(replace(h, n, 'x'))) FROM v"),
        manyRows + QStringLiteral("SELECT count(*) FROM v WHERE h LIKE '%' || replace(n, 'a', 'a%')"),
        manyRows + QStringLiteral("SELECT sum(length(trim(h, n || 'x'))) FROM v"),
        manyRows + QStringLiteral("SELECT count(*) FROM v WHERE h GLOB '*' || replace(n, 'a', 'a*')"),
    };
    for (const QString& sql : slow) {
        SCOPED_TRACE(sql.toStdString());
        QElapsedTimer clock;
        clock.start();
        // Either outcome is accepted, a result or a refusal of the command. What this loop holds
        // every statement to is the time it takes.
        try {
            c.execute(sql)->readAll();
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ErrorsInCommand) << e.description().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 8000);
    }

    // Plain functions, aggregates and window functions still serve, on the same connection.
    auto rs = c.execute(QStringLiteral("SELECT upper(loja), count(*), round(sum(coalesce(valor, 0)), 1), "
                                       "row_number() OVER (ORDER BY loja), datepart('yyyy', data) FROM vendas "
                                       "WHERE loja LIKE 'C%' GROUP BY loja"));
    // The filter leaves only Centro, so one row is expected. The query also has to be accepted
    // with its window function and with datepart, which SQLite does not have by itself. That it
    // runs here shows that the refusals and time-outs above left the connection usable.
    const auto rows = rs->readAll();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("CENTRO"));
}

} // namespace

namespace {

TEST(TextFolderSource, ConnectionDefaultsApplyWhereSchemaIniIsSilent)
{
    QTemporaryDir dir;
    // This file has no section in schema.ini, so the tab, the header and the Windows code page all
    // have to come from the connection text. The byte e3 would not be valid UTF-8 here.
    writeFile(dir.filePath(QStringLiteral("tab.txt")), "a\tb\n1\tS\xe3o\n");
    writeFile(dir.filePath(QStringLiteral("virgula.csv")), "a,b\n2,x\n");
    // Both settings contradict the connection text, and the section must win. If the tab were used
    // for this file, its heading would be one column named "a,b" and the query for a and b would
    // find neither.
    writeFile(dir.filePath(QStringLiteral("schema.ini")), "[virgula.csv]\nFormat=CSVDelimited\nCharacterSet=65001\n");
    Connection c;
    c.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=\"text;HDR=Yes;FMT=TabDelimited;CharacterSet=ANSI\"")
               .arg(dir.path()));
    EXPECT_EQ(c.execute(QStringLiteral("SELECT a, b FROM [tab.txt]"))->readAll(),
              (QList<QList<Variant>>{{Variant(1), Variant(QStringLiteral("S\u00e3o"))}}));
    EXPECT_EQ(c.execute(QStringLiteral("SELECT a, b FROM [virgula.csv]"))->readAll(),
              (QList<QList<Variant>>{{Variant(2), Variant("x")}}));
}

} // namespace
