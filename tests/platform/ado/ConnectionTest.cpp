/*
 * Pins down how the database layer behaves over SQLite: values bound and read back, recordsets,
 * error numbers, transactions, time limits, and what a file is allowed to do to the program that
 * opens it. Nearly all tests start from a fresh AdoTestDatabase, run statements through its
 * connection or through a second one opened with special options, and read the outcome from a
 * recordset. Failures are compared as numbers through errorNumberOf, because callers tell errors
 * apart by number. Several tests depend on their order of steps, such as closing a connection
 * before another program alters the file.
 */
#include "common/PacotesHostis.h"
#include "platform/ado/AdoTestDatabase.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/Field.h"
#include "platform/ado/SqlValue.h"
#include "platform/ado/StatementWatch.h"
#include "platform/ado/TransactionScope.h"
#include "platform/ado/UnicodeText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

using namespace platform;
using namespace platform::ado;

namespace {

// The string begins with U+0000, so a text cut at the first NUL on its way in or out would come
// back empty.
QString allCodes()
{
    QString s;
    for (int c = 0; c <= 255; ++c)
        s.append(QChar(c));
    return s;
}

// Gives 0 when the action raises nothing, so tests that accept any failure compare with 0.
// Exceptions other than RuntimeError pass through to the test.
int errorNumberOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

TEST(AdoBinding, ValuesRoundTripThroughTheirColumns)
{
    struct Case {
        const char* name;
        const char* column;
        Variant value;
        Variant expected;
    };
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7));
    // Day zero of OLE Automation dates, where the stored number is 0; it must come back as a date
    // and not as null.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    const Case cases[] = {
        {"int", "Inteiro", Variant(-123456), Variant(-123456)},
        {"double", "Real", Variant(1500.75), Variant(1500.75)},
        {"bool true", "Sim", Variant(true), Variant(true)},
        {"bool false", "Sim", Variant(false), Variant(false)},
        {"date", "Data", Variant(when), Variant(when)},
        {"zero date", "Data", Variant(zero), Variant(zero)},
        {"empty text", "Texto", Variant(QString()), Variant(QString())},
        {"null", "Texto", Variant::null(), Variant::null()},
        {"1 MB text", "Texto", Variant(QString(1 << 20, QLatin1Char('x'))), Variant(QString(1 << 20, QLatin1Char('x')))},
        {"codes 0 to 255", "Texto", Variant(allCodes()), Variant(allCodes())},
    };
    AdoTestDatabase t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.db->execute(QStringLiteral("INSERT INTO Valores (%1) VALUES (?)").arg(QLatin1String(c.column)), {c.value});
        // Rows pile up in one table from case to case, so each is read back by its own key, taken
        // right after its insert.
        const qint64 id = t.db->lastInsertId();
        auto rs = t.db->execute(QStringLiteral("SELECT %1 FROM Valores WHERE ID = ?").arg(QLatin1String(c.column)),
                                {Variant(static_cast<int>(id))});
        ASSERT_EQ(rs->RecordCount(), 1);
        const Variant got = rs->field(0).value;
        // The type is checked apart from the value, so a Boolean that came back as the integer -1
        // would be reported as such.
        EXPECT_EQ(got.type(), c.expected.type());
        EXPECT_TRUE(got == c.expected) << got.toString().left(80).toStdString();
    }
}

TEST(AdoBinding, YesNoIsStoredAsMinusOneAndZero)
{
    AdoTestDatabase t;
    t.db->execute(QStringLiteral("INSERT INTO Valores (Sim, Texto) VALUES (?, ?)"), {Variant(true), Variant(false)});
    // An expression such as Sim + 0 has no declared column type, so the stored number shows
    // instead of a Boolean.
    auto rs = t.db->execute(QStringLiteral("SELECT Sim + 0 AS S, Texto FROM Valores"));
    EXPECT_EQ(rs->field(0).value.toInt(), -1);
    // The same kind of value bound into a text column is stored as the text of its number, so
    // False reads back as "0".
    EXPECT_EQ(rs->field(1).value.toString(), QStringLiteral("0"));
}

TEST(AdoBinding, ParameterTypesFollowTheValueKind)
{
    EXPECT_EQ(SqlValue::parameterType(Variant(7)), adInteger);
    EXPECT_EQ(SqlValue::parameterType(Variant(7.5)), adDouble);
    EXPECT_EQ(SqlValue::parameterType(Variant(QStringLiteral("x"))), adVarChar);
    EXPECT_EQ(SqlValue::parameterType(Variant(QDateTime::currentDateTime())), adDate);
    // Booleans, nulls and empty variants have no parameter type of their own here and go as
    // doubles.
    EXPECT_EQ(SqlValue::parameterType(Variant(true)), adDouble);
    EXPECT_EQ(SqlValue::parameterType(Variant::null()), adDouble);
    EXPECT_EQ(SqlValue::parameterType(Variant()), adDouble);
}

TEST(AdoBinding, MarksAreBoundByPositionAndMustMatchTheValues)
{
    AdoTestDatabase t;
    t.db->execute(QStringLiteral("INSERT INTO Valores (Texto, Inteiro, Nome) VALUES (?, ?, ?)"),
                  {Variant("a"), Variant(2), Variant("c")});
    auto rs = t.db->execute(QStringLiteral("SELECT Texto, Inteiro, Nome FROM Valores"));
    // The column is declared Texto and asked for as "texto": field names are found whatever their
    // case.
    EXPECT_EQ(rs->value(QStringLiteral("texto")).toString(), QStringLiteral("a"));
    EXPECT_EQ(rs->value(1).toInt(), 2);
    EXPECT_EQ(rs->value(2).toString(), QStringLiteral("c"));
    // Two marks with one value must be refused; SQLite by itself would take the unbound mark as
    // NULL.
    EXPECT_EQ(errorNumberOf([&] { t.db->execute(QStringLiteral("SELECT ? + ?"), {Variant(1)}); }),
              ErrorNumbers::MissingParameter);
    // A second statement behind the first is never run.
    EXPECT_EQ(errorNumberOf([&] { t.db->execute(QStringLiteral("SELECT 1; DELETE FROM Valores")); }),
              ErrorNumbers::SyntaxError);
    // The row is still there, which shows that the DELETE behind the semicolon did not run.
    EXPECT_EQ(t.db->execute(QStringLiteral("SELECT * FROM Valores"))->RecordCount(), 1);
}

TEST(AdoRecordset, IsAClientSideSnapshotThatCanBeWalkedAgain)
{
    AdoTestDatabase t;
    for (int i = 1; i <= 3; ++i)
        t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (?)"), {Variant(i)});
    auto rs = t.db->execute(QStringLiteral("SELECT Inteiro FROM Valores ORDER BY Inteiro"));
    EXPECT_EQ(rs->RecordCount(), 3);
    int sum = 0;
    // The loop ends one step past the last row, where the recordset has no current record: reading
    // a field there raises an error, and MoveFirst makes the rows readable again.
    while (!rs->isEOF()) {
        sum += rs->value(QStringLiteral("Inteiro")).toInt();
        rs->MoveNext();
    }
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(errorNumberOf([&] { rs->field(0); }), ErrorNumbers::NoCurrentRecord);
    rs->MoveFirst();
    EXPECT_EQ(rs->value(0).toInt(), 1);
    EXPECT_EQ(errorNumberOf([&] { rs->field(QStringLiteral("Nope")); }), ErrorNumbers::ItemNotFound);

    // A query without matching rows still gives an open recordset, already at its end, while a
    // statement that returns no columns gives a closed one. Callers must check isOpen before they
    // ask for rows.
    auto none = t.db->execute(QStringLiteral("SELECT Inteiro FROM Valores WHERE 0"));
    EXPECT_TRUE(none->isOpen());
    EXPECT_TRUE(none->isEOF());
    EXPECT_EQ(none->RecordCount(), 0);
    auto write = t.db->execute(QStringLiteral("DELETE FROM Valores WHERE 0"));
    EXPECT_FALSE(write->isOpen());
}

TEST(AdoRecordset, FieldTypesComeFromTheDeclaredColumns)
{
    AdoTestDatabase t;
    // The columns that are read hold NULL, so their types can only come from the table's
    // declaration.
    t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (NULL)"));
    auto rs = t.db->execute(QStringLiteral("SELECT Inteiro, Real, Texto, Sim, Data, Simples, MAX(ID) AS M FROM Valores"));
    EXPECT_EQ(rs->fieldType(0), adInteger);
    EXPECT_EQ(rs->fieldType(1), adDouble);
    EXPECT_EQ(rs->fieldType(2), adVarWChar);
    EXPECT_EQ(rs->fieldType(3), adBoolean);
    EXPECT_EQ(rs->fieldType(4), adDate);
    EXPECT_EQ(rs->fieldType(5), adSingle);
    // SQLite has no declared type for an expression such as MAX(ID), yet the integer it yields
    // must still be reported as one.
    EXPECT_EQ(rs->fieldType(6), adInteger);
}

TEST(AdoConnection, IdentityGivesTheNewKeyAndKeysAreNeverReused)
{
    AdoTestDatabase t;
    t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (1)"));
    t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (2)"));
    EXPECT_EQ(t.db->execute(QStringLiteral("SELECT @@identity"))->value(0).toInt(), 2);
    // With row 2 gone, the highest key left is 1, and a plain integer key would hand out 2 again.
    // AUTOINCREMENT remembers the highest key ever given, so the next row gets 3.
    t.db->execute(QStringLiteral("DELETE FROM Valores WHERE ID = 2"));
    t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (3)"));
    EXPECT_EQ(t.db->execute(QStringLiteral("select @@IDENTITY"))->value(0).toInt(), 3);
}

TEST(AdoConnection, UnicodeUpperCaseAndNameComparison)
{
    AdoTestDatabase t;
    // SQLite's own upper() changes ASCII letters only, so the accented capital shows that UCASE
    // follows Unicode.
    EXPECT_EQ(t.db->execute(QStringLiteral("SELECT UCASE('área')"))->value(0).toString(), QStringLiteral("ÁREA"));
    EXPECT_TRUE(t.db->execute(QStringLiteral("SELECT UCASE(NULL)"))->value(0).isNull());
    for (const char* n : {"área", "Zebra", "Árvore", "abacate", "Area"})
        t.db->execute(QStringLiteral("INSERT INTO Valores (Nome) VALUES (?)"), {Variant(n)});
    // The comparison ignores case but not accents: 'ÁREA' finds "área" and leaves "Area" out.
    auto found = t.db->execute(QStringLiteral("SELECT Nome FROM Valores WHERE Nome = 'ÁREA'"));
    ASSERT_EQ(found->RecordCount(), 1);
    EXPECT_EQ(found->value(0).toString(), QStringLiteral("área"));
    auto ordered = t.db->execute(QStringLiteral("SELECT Nome FROM Valores ORDER BY Nome"));
    QStringList names;
    for (; !ordered->isEOF(); ordered->MoveNext())
        names << ordered->value(0).toString();
    // Accented letters sort beside their base letter instead of after Z, and where only the accent
    // differs the plain text comes first.
    EXPECT_EQ(names, (QStringList{"abacate", "Area", "área", "Árvore", "Zebra"}));
}

// The collation decides plain ASCII starts by themselves; whatever follows them, its order is UnicodeText::compare's.
TEST(AdoConnection, NameComparisonOfMixedTextsIsTheUnicodeRule)
{
    AdoTestDatabase t;
    // The pairs mix the ways two texts can part: at an ASCII letter before or after an accent, in
    // case only, by a combining accent against a plain letter, by one text being the start of the
    // other, and by characters that lie between the upper and lower case letters in ASCII.
    const struct {
        const char* a;
        const char* b;
    } pares[] = {
        {"abc", "ABD"},          {"Abé", "ac"},       {"ac", "Abé"},         {"b", "aé"},
        {"áb", "ab"},            {"ab", "ab\u0301"},  {"a\u0301b", "ab"},    {"ab", "AB"},
        {"Área", "área"},        {"Área", "Área"},    {"Área", "Area"},      {"a_", "aB"},
        {"[", "A"},              {"a", "ab"},         {"Kelvin \u212A", "kelvin k"},
        {"x\u212A", "xl"},       {"straße", "STRASSE"}, {"strasse", "straße!"},
    };
    // Reduces a comparison to -1, 0 or 1, so that no test depends on the size of the number
    // compare returns.
    const auto sinal = [](int n) { return (n > 0) - (n < 0); };
    for (const auto& p : pares) {
        const QString a = QString::fromUtf8(p.a), b = QString::fromUtf8(p.b);
        SCOPED_TRACE((a + QStringLiteral(" | ") + b).toStdString());
        // Asks SQLite for "less" and "equal" in one row; when both are 0 the first text is the
        // greater. Marks are bound by position, so both texts are given twice.
        auto rs = t.db->execute(QStringLiteral("SELECT (? COLLATE NOCASE) < ?, (? COLLATE NOCASE) = ?"),
                                {Variant(a), Variant(b), Variant(a), Variant(b)});
        const int esperado = sinal(UnicodeText::compare(a, b));
        EXPECT_EQ(rs->value(0).toInt(), int(esperado < 0));
        EXPECT_EQ(rs->value(1).toInt(), int(esperado == 0));
    }
}

TEST(AdoConnection, FailuresCarryTheirAdoNumbers)
{
    AdoTestDatabase t;
    // The unique index is on Nome, whose NOCASE collation makes 'A' a duplicate of the 'a'
    // inserted here. Filho refers to a Pai table that stays empty, so any parent key breaks the
    // reference.
    t.db->executeScript(QStringLiteral(
        "CREATE TABLE Pai (ID INTEGER PRIMARY KEY); CREATE TABLE Filho (ID INTEGER PRIMARY KEY,"
        " Pai INTEGER REFERENCES Pai (ID)); CREATE UNIQUE INDEX U ON Valores (Nome);"
        " INSERT INTO Valores (Nome) VALUES ('a');"));
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.dat"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A full 4096 bytes without SQLite's header: the file opens, but its content is no database.
    // That is reported as InvalidPassword, while a missing file is ConnectionLost.
    f.write(QByteArray(4096, 'z'));
    f.close();
    // Created but never opened, which is what the last case needs.
    auto closed = Connection::create();

    struct Case {
        const char* name;
        std::function<void()> action;
        int number;
    };
    const Case cases[] = {
        {"unique", [&] { t.db->execute(QStringLiteral("INSERT INTO Valores (Nome) VALUES ('A')")); }, ErrorNumbers::Integrity},
        {"foreign key", [&] { t.db->execute(QStringLiteral("INSERT INTO Filho (Pai) VALUES (9)")); }, ErrorNumbers::IntegrityViolation},
        {"syntax", [&] { t.db->execute(QStringLiteral("SELEC 1")); }, ErrorNumbers::SyntaxError},
        {"not a database", [&] { Connection::create()->open(junk); }, ErrorNumbers::InvalidPassword},
        {"missing file", [&] { Connection::create()->open(dir.filePath(QStringLiteral("none.dat"))); }, ErrorNumbers::ConnectionLost},
        {"closed", [&] { closed->execute(QStringLiteral("SELECT 1")); }, ErrorNumbers::ConnectionClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorNumberOf(c.action), c.number);
    }
}

TEST(AdoConnection, AReplacedDatabaseFileIsALostConnectionOnWrite)
{
    AdoTestDatabase t;
    // The copy lies in the same folder, so the rename stays within one file system and replaces
    // the file in a single step.
    const QString copy = t.path() + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(t.path(), copy));
    // The open connection still holds the old file, which no path leads to any more. A write into
    // it would succeed and be lost, so it has to be reported.
    ASSERT_EQ(::rename(copy.toUtf8().constData(), t.path().toUtf8().constData()), 0);
    EXPECT_EQ(errorNumberOf([&] { t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (1)")); }),
              ErrorNumbers::ConnectionLost);
}

TEST(AdoConnection, AFileRunsNothingOfItsOwn)
{
    AdoTestDatabase t;
    // Closed first, so the raw connection below can change the schema without meeting a lock;
    // t.connect() later reads the changed schema afresh.
    t.db->close();
    // Written by another program, which may give its triggers names SQLite keeps for itself.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(t.path().toUtf8().constData(), &raw), SQLITE_OK);
    // CREATE refuses names that begin with "sqlite_", so the script turns on writable_schema and
    // inserts those definitions straight into the schema table.
    const char* script =
        "CREATE TABLE Registro (Quem TEXT);"
        "CREATE TRIGGER Gatilho AFTER INSERT ON Valores BEGIN INSERT INTO Registro VALUES ('gatilho'); END;"
        "CREATE VIEW Visao AS SELECT Inteiro FROM Valores;"
        "PRAGMA writable_schema = ON;"
        "INSERT INTO sqlite_schema VALUES ('trigger', 'sqlite_gatilho', 'Valores', 0,"
        " 'CREATE TRIGGER sqlite_gatilho AFTER INSERT ON Valores BEGIN DELETE FROM Valores; END');"
        "INSERT INTO sqlite_schema VALUES ('view', 'sqlite_visao', 'sqlite_visao', 0,"
        " 'CREATE VIEW sqlite_visao AS SELECT Inteiro FROM Valores');";
    ASSERT_EQ(sqlite3_exec(raw, script, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);

    auto db = t.connect();
    const auto count = [&](const char* table) {
        return db->execute(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))->value(0).toInt();
    };
    // Two triggers wait for this insert: sqlite_gatilho would empty Valores and Gatilho would add
    // a row to Registro. Counts of 1 and 0 show that neither fired.
    db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (1)"));
    EXPECT_EQ(count("Valores"), 1);
    EXPECT_EQ(count("Registro"), 0);
    for (const char* view : {"Visao", "sqlite_visao"}) {
        SCOPED_TRACE(view);
        EXPECT_EQ(errorNumberOf([&] { count(view); }), ErrorNumbers::SyntaxError);
    }
    // The connection must not let a script rewrite the schema table either; any error number will
    // do.
    EXPECT_NE(errorNumberOf([&] { db->executeScript(QStringLiteral("PRAGMA writable_schema = ON; DELETE FROM sqlite_schema")); }),
              0);
    // What the connection creates for itself runs.
    db->executeScript(QStringLiteral(
        "CREATE TEMP TRIGGER Proprio AFTER INSERT ON Valores BEGIN INSERT INTO Registro VALUES ('proprio'); END"));
    // The temporary trigger belongs to this connection and not to the file, so it fires. Registro
    // gets exactly one row, and the file's own triggers remain silent.
    db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (2)"));
    EXPECT_EQ(count("Valores"), 2);
    EXPECT_EQ(count("Registro"), 1);
}

TEST(AdoConnection, EveryStatementStopsAtItsTimeLimit)
{
    AdoTestDatabase t;
    Connection::Options options;
    options.statementMilliseconds = 200;
    t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (1)"));
    auto db = Connection::create();
    db->open(t.path(), options);
    // The recursion has no end condition and the count needs all its rows, so the statement can
    // finish only by being stopped.
    const QString endless = QStringLiteral(
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) FROM r");
    struct Case {
        const char* name;
        std::function<void()> action;
    };
    // The three ways of running a statement are tried separately, since each has to apply the
    // limit.
    const Case cases[] = {
        {"a query", [&] { db->execute(endless); }},
        {"a script", [&] { db->executeScript(endless); }},
        {"an updatable recordset", [&] { db->openUpdatable(QStringLiteral("SELECT * FROM Valores WHERE ID < (") + endless + ")"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(errorNumberOf(c.action), ErrorNumbers::Timeout);
        // The limit is 200 ms; the wide margin leaves room for a slow machine while still telling
        // a stop from an endless run.
        EXPECT_LT(clock.elapsed(), 5000);
        // Each statement has a time of its own.
        EXPECT_EQ(db->execute(QStringLiteral("SELECT 7"))->value(0).toInt(), 7);
    }
}

// A hot journal beside the file, whose super-journal is a file elsewhere: read immutable, the file is
// read as it is, and nothing beside it or elsewhere changes; opened as a working copy, SQLite rolls the
// journal back and deletes the file it names.
TEST(AdoConnection, AnImmutableFileRollsNothingBackAndCreatesNothingBesideIt)
{
    AdoTestDatabase t;
    t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (1)"));
    t.db->close();
    QTemporaryDir outra;
    const QString nomeado = outra.filePath(QStringLiteral("Lumetra.ini"));
    QFile ini(nomeado);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Lumetra]\n");
    ini.close();
    QFile banco(t.path());
    ASSERT_TRUE(banco.open(QIODevice::ReadOnly));
    const QByteArray cabecalho = banco.read(32);
    banco.close();
    // Bytes 28 to 31 of an SQLite header hold the size of the database in pages, most significant
    // byte first. The journal is built from this count.
    const quint32 paginas = qFromBigEndian<quint32>(cabecalho.constData() + 28);
    QFile diario(t.path() + QStringLiteral("-journal"));
    ASSERT_TRUE(diario.open(QIODevice::WriteOnly));
    diario.write(pacotes_hostis::diarioQuente(t.path(), paginas, QFile::encodeName(nomeado)));
    diario.close();
    const QDir pasta = QFileInfo(t.path()).dir();
    // Taken after the journal is written and with hidden files included, so that both a file added
    // and the journal removed would show as a difference.
    const QStringList antes = pasta.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    Connection::Options imutavel;
    imutavel.immutable = true;
    auto db = Connection::create();
    db->open(t.path(), imutavel);
    EXPECT_EQ(db->execute(QStringLiteral("SELECT COUNT(*) FROM Valores"))->value(0).toInt(), 1);
    // An immutable connection reads but refuses to write.
    EXPECT_NE(errorNumberOf([&] { db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (2)")); }), 0);
    db->close();
    EXPECT_TRUE(QFile::exists(nomeado));
    EXPECT_EQ(pasta.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), antes);

    // The same connection object opens the file again with default options, and the row count must
    // survive the rollback. The named file's disappearance proves that the journal really was hot,
    // without which the checks above would show nothing.
    db->open(t.path());
    EXPECT_EQ(db->execute(QStringLiteral("SELECT COUNT(*) FROM Valores"))->value(0).toInt(), 1);
    db->close();
    EXPECT_FALSE(QFile::exists(nomeado));
}

// A walk hands over the rows one at a time, each within the time limit of its own.
TEST(AdoConnection, AWalkGivesOneRowAtATimeEachWithinItsTimeLimit)
{
    AdoTestDatabase t;
    Connection::Options options;
    options.statementMilliseconds = 300;
    auto db = Connection::create();
    db->open(t.path(), options);
    // Each row takes some work of its own, so that the time limit is looked at while it is made.
    const QString linhas = QStringLiteral(
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 4) "
        "SELECT n, (WITH RECURSIVE s(m) AS (SELECT 1 UNION ALL SELECT m + 1 FROM s WHERE m < 20000) SELECT COUNT(*) FROM s) AS c FROM r");
    QList<int> vistas;
    db->walk(linhas, {}, [&](const Recordset& linha) {
        EXPECT_EQ(linha.RecordCount(), 1);
        EXPECT_EQ(linha.value(QStringLiteral("c")).toInt(), 20000);
        vistas << linha.value(0).toInt();
        // Four pauses of 200 ms make 800, well past the 300 of the limit; the walk reaches its
        // last row only because the time is not added up over the rows.
        QThread::msleep(200);
    });
    EXPECT_EQ(vistas, (QList<int>{1, 2, 3, 4}));
    // A row that takes longer than the limit stops the walk.
    const QString semFim = QStringLiteral(
        "SELECT 1, (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) FROM r)");
    // The row never gets finished, so the callback has nothing to receive and the walk ends with
    // the timeout.
    EXPECT_EQ(errorNumberOf([&] { db->walk(semFim, {}, [](const Recordset&) {}); }), ErrorNumbers::Timeout);
}

// A watch shows another thread, while a statement runs, whether it runs past its time limit, even within one step
// SQLite cannot stop from inside (here a wait for a lock another connection holds); the work given up, no statement
// starts. The value limit refuses a value one byte longer than it allows, read or made, and keeps one of its length.
TEST(AdoConnection, AWatchSeesAStatementPastItsLimitAndTheValueLimitHoldsToTheByte)
{
    AdoTestDatabase t;
    // Written through t.db, which does not have the limit of 1000 bytes set below, and exactly as
    // long as that limit allows.
    t.db->execute(QStringLiteral("INSERT INTO Valores (Texto) VALUES (printf('%.*c', 1000, 'x'))"));
    const auto watch = std::make_shared<StatementWatch>();
    Connection::Options options;
    options.statementMilliseconds = 300;
    options.maxValueBytes = 1000;
    options.watch = watch;
    auto db = Connection::create();
    db->open(t.path(), options);
    EXPECT_EQ(db->execute(QStringLiteral("SELECT length(Texto) FROM Valores"))->value(0).toInt(), 1000);
    EXPECT_EQ(db->execute(QStringLiteral("SELECT Texto FROM Valores"))->value(0).toString().size(), 1000);
    // One byte joined to the 1000 makes 1001, so the limit applies to values a query builds as
    // well as to those it reads.
    EXPECT_NE(errorNumberOf([&] { db->execute(QStringLiteral("SELECT Texto || 'y' FROM Valores")); }), 0);
    EXPECT_NE(errorNumberOf([&] { db->execute(QStringLiteral("SELECT zeroblob(1001)")); }), 0);
    EXPECT_FALSE(watch->overdue());

    // Holds the lock that the insert in the other thread needs, which leaves that statement
    // waiting inside SQLite.
    t.db->executeScript(QStringLiteral("BEGIN EXCLUSIVE"));
    // errorNumberOf also catches the RuntimeError of the abandoned insert; an exception leaving
    // the thread's function would end the whole program.
    std::thread trabalho([&] { errorNumberOf([&] { db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (1)")); }); });
    QElapsedTimer relogio;
    relogio.start();
    // Polls for up to 20 seconds, so a watch that never reports fails the test instead of hanging
    // it.
    while (!watch->overdue() && relogio.elapsed() < 20000)
        QThread::msleep(10);
    EXPECT_TRUE(watch->overdue());
    EXPECT_LT(relogio.elapsed(), 20000);
    // Given up before the lock is released. In the other order the waiting insert could get the
    // lock and go on.
    watch->giveUp();
    t.db->executeScript(QStringLiteral("ROLLBACK"));
    // Once the thread has ended no statement is running, so the watch must no longer report one as
    // overdue.
    trabalho.join();
    EXPECT_FALSE(watch->overdue());
    // Giving up lasts: later statements on this connection fail with Timeout at once, however
    // short they are.
    EXPECT_EQ(errorNumberOf([&] { db->execute(QStringLiteral("SELECT 7")); }), ErrorNumbers::Timeout);
    EXPECT_EQ(errorNumberOf([&] { db->walk(QStringLiteral("SELECT 7"), {}, [](const Recordset&) {}); }), ErrorNumbers::Timeout);
}

TEST(AdoTransactionScope, RollsBackUnlessCommittedAndNestsInATransaction)
{
    AdoTestDatabase t;
    auto count = [&] { return t.db->execute(QStringLiteral("SELECT COUNT(*) FROM Valores"))->value(0).toInt(); };
    {
        // The inner braces end the scope's life before the count is taken; leaving them without
        // commit() is what undoes the insert.
        TransactionScope scope(*t.db);
        t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (1)"));
    }
    EXPECT_EQ(count(), 0);
    {
        TransactionScope scope(*t.db);
        t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (1)"));
        scope.commit();
    }
    EXPECT_EQ(count(), 1);

    // With a transaction already open, the scope may undo only its own work: row 2 goes, while the
    // outer transaction stays open and takes row 3.
    t.db->beginTransaction();
    {
        TransactionScope scope(*t.db);
        t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (2)"));
    }
    EXPECT_TRUE(t.db->inTransaction());
    t.db->execute(QStringLiteral("INSERT INTO Valores (Inteiro) VALUES (3)"));
    t.db->commitTransaction();
    // Row 1 from the committed scope and row 3 from the outer transaction.
    EXPECT_EQ(count(), 2);
}
