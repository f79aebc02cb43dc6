/*
 * Parses connection texts and checks what can be done with the pairs: looking them up, setting and
 * removing them, writing them back and masking passwords in messages. The tests that write lean on
 * the parser, because a written text is proved by reading it again or by comparing it with the
 * text it came from. In the masking tests a parsed text is asked to redact a message that quotes
 * it or a driver text made from it. The last test pins the table of connection kinds, whose
 * templates the round trip also reads.
 */
#include "sources/ConnectionKinds.h"
#include "sources/ConnectionString.h"
#include "sources/OleDbError.h"
#include "sources/ProviderRegistry.h"

#include <gtest/gtest.h>

using sources::ConnectionKinds;
using sources::ConnectionString;
using sources::OleDbError;
using sources::ProviderRegistry;

namespace {

// The flag is kept apart from the value because a missing key and a key with an empty value both
// read as "". Only contains() tells "Password=" from "Server=x" when the password is asked for.
struct Lookup {
    const char* text;
    const char* key;
    const char* value;
    bool present;
};

TEST(ConnectionString, ReadsValuesAsTheProviderDoes)
{
    // Keys match whatever their case and the blanks around them. A doubled quote stands for one
    // inside a quoted value, and so does "}}" inside braces: {a;}}b} reads as a;}b. A part without
    // "=", such as WSS, is a key with an empty value, while empty parts between semicolons add no
    // key.
    const Lookup cases[] = {
        {"Provider=QSQLITE;Data Source=/tmp/a.db", "data source", "/tmp/a.db", true},
        {"provider = QPSQL ; HOST = db.local ;", "Host", "db.local", true},
        {"Extended Properties=\"text;HDR=Yes;FMT=Delimited\"", "Extended Properties", "text;HDR=Yes;FMT=Delimited", true},
        {"Extended Properties='Driver={X};Option=3';Initial Catalog=c", "initial catalog", "c", true},
        {"Extended Properties='Driver={X};Option=3';Initial Catalog=c", "extended properties", "Driver={X};Option=3", true},
        {"Password='it''s;here';User=u", "password", "it's;here", true},
        {"Password=\"say \"\"hi\"\"\"", "password", "say \"hi\"", true},
        {"Driver={MySQL ODBC 3.51 Driver};Server=s", "driver", "MySQL ODBC 3.51 Driver", true},
        {"PWD={a;}}b}", "pwd", "a;}b", true},
        {"Password=;User=u", "password", "", true},
        {"Password=", "password", "", true},
        {"a=1;;;b=2;", "b", "2", true},
        {"a=1;A=2", "a", "2", true},  // the last of repeated keys counts
        {"WSS;IMEX=1", "wss", "", true},
        {"", "provider", "", false},
        {" ; ; ", "provider", "", false},
        {"Server=x", "provider", "", false},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(c.text);
        const ConnectionString cs = ConnectionString::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(cs.contains(QString::fromUtf8(c.key)), c.present);
        EXPECT_EQ(cs.value(QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    }
}

TEST(ConnectionString, RefusesTextItCannotReadWithAClearError)
{
    // Three values whose quote or brace is never closed, one with letters after its closing quote,
    // and one pair without a key. Each must be refused as a whole instead of giving the pairs that
    // could be read.
    const char* bad[] = {
        "Password='open",
        "Password=\"open;User=u",
        "Driver={never closed",
        "Password='a'b;User=u",
        "=value",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // ADD_FAILURE records the failure without throwing, so an accepted text does not end the
        // loop and the remaining ones are still tried.
        try {
            ConnectionString::parse(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
}

TEST(ConnectionString, WritesEveryTemplateBackUnchanged)
{
    // A kind without a template has nothing to write back. For the others the text must survive to
    // the letter, which holds the writer to the key spelling, pair order and quoting that the
    // templates use.
    for (const auto& kind : ConnectionKinds::all()) {
        if (kind.templateText.isEmpty())
            continue;
        SCOPED_TRACE(kind.code);
        EXPECT_EQ(ConnectionString::parse(kind.templateText).toString(), kind.templateText);
    }
}

TEST(ConnectionString, WriterQuotesValuesSoTheyReadBackTheSame)
{
    // The values cover what could break a pair when written bare: a separator, either quote or
    // both at once, blanks at the ends that reading would trim, an opening brace, an equals sign,
    // and nothing at all.
    const char* values[] = {"plain", "a;b", "it's", "say \"hi\"", "both ' and \" ;", " padded ", "{brace", "", "x=y"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        ConnectionString cs;
        cs.set(QStringLiteral("Password"), QString::fromUtf8(v));
        // A second pair follows the value so that a quote left open or closed too early also shows
        // in the user name, not only in the password.
        cs.set(QStringLiteral("User"), QStringLiteral("u"));
        const ConnectionString back = ConnectionString::parse(cs.toString());
        EXPECT_EQ(back.value(QStringLiteral("password")), QString::fromUtf8(v));
        EXPECT_EQ(back.value(QStringLiteral("user")), QStringLiteral("u"));
    }
}

TEST(ConnectionString, SetReplacesEveryPairOfTheKeyInPlace)
{
    // The key occurs twice in different case. Setting it keeps the first pair's place and spelling
    // and drops the later one, so A=1;B=2;a=3 becomes A=9;B=2. Without that drop the old 3 would
    // win, since the last of repeated keys counts.
    ConnectionString cs = ConnectionString::parse(QStringLiteral("A=1;B=2;a=3"));
    cs.set(QStringLiteral("a"), QStringLiteral("9"));
    EXPECT_EQ(cs.toString(), QStringLiteral("A=9;B=2"));
    cs.remove(QStringLiteral("B"));
    cs.set(QStringLiteral("C"), QStringLiteral("x;y"));
    EXPECT_EQ(cs.toString(), QStringLiteral("A=9;C=\"x;y\""));
}

// A message that quotes the connection text shows it with every password field replaced, nested ones and quoted ones
// too; the rest of the message stays as the driver wrote it, even where it holds the password's letters.
TEST(ConnectionString, RedactsThePasswordFieldsOfTheText)
{
    struct Case {
        const char* text;
        const char* message;
        const char* shown;
    };
    // In the first case the password "on" also occurs in "connect", which must stay whole. The
    // braced case differs from its text in key case and in blanks, and is masked up to its real
    // closing brace, past the "}}". An empty password leaves the message as it is.
    const Case cases[] = {
        {"Driver={D};Server=s;PWD=on", "Unable to connect: Driver={D};Server=s;PWD=on;",
         "Unable to connect: Driver={D};Server=s;PWD=***;"},
        {"Provider=MSDASQL;Password=outer$1;Extended Properties='Driver={D};PWD=inner$2;User=u';"
         "Jet OLEDB:Database Password=jet$3",
         "login failed for u: Provider=MSDASQL;Password=outer$1;Extended Properties='Driver={D};PWD=inner$2;User=u';"
         "Jet OLEDB:Database Password=jet$3",
         "login failed for u: Provider=MSDASQL;Password=***;Extended Properties='Driver={D};PWD=***;User=u';"
         "Jet OLEDB:Database Password=***"},
        {"Driver={D};pwd = {a;b}}c}", "bad text DRIVER={D};PWD={a;b}}c}", "bad text DRIVER={D};PWD=***"},
        {"Password=\"x y\";User ID=u", "Password = \"x y\" refused", "Password = *** refused"},
        {"Password=;User ID=u", "no password for u", "no password for u"},
        // Under another key than the text's, as the program writes it for a driver or a driver quotes it.
        {"Provider=SQLOLEDB;Password='se cret';User ID=u", "refused: Driver={FreeTDS};UID=u;PWD=se cret;TDS_Version=7.1",
         "refused: Driver={FreeTDS};UID=u;PWD=***;TDS_Version=7.1"},
        {"Driver={D};PWD=abc;UID=u", "bad login (password=abc)", "bad login (password=***)"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=j$1", "wrong PWD = {j$1}", "wrong PWD = ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConnectionString::parse(QString::fromUtf8(c.text)).redact(QString::fromUtf8(c.message)),
                  QString::fromUtf8(c.shown));
    }
}

// The texts the program writes for a driver from a connection text hold its password under the key the driver takes,
// whatever key the text used and however it quoted the value: the text's mask finds it there too.
TEST(ConnectionString, RedactsThePasswordTheProgramWritesForTheText)
{
    const char* const texts[] = {
        "Provider=SQLOLEDB.1;Password='se cret9';User ID=u;Initial Catalog=d;Data Source=s",
        "Provider=SQLNCLI10.1;PWD=se cret9;User ID=u;Data Source=s,1433",
        "Provider=MSDASQL;Password=\"se cret9\";User ID=u;Extended Properties='Driver={FreeTDS};Server=s'",
        "Provider=MSDASQL;Extended Properties='Driver={FreeTDS};Server=s;Password=se cret9'",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const ConnectionString cs = ConnectionString::parse(QString::fromUtf8(text));
        const QString written = ProviderRegistry::resolve(cs).odbcText;
        // The check comes first because a driver text without the password would pass the two
        // below without any masking having been done.
        ASSERT_TRUE(written.contains(QLatin1String("se cret9"))) << written.toStdString();
        const QString shown = cs.redact(QStringLiteral("login failed: ") + written);
        // The password holds a blank, so a mask that stopped there would leave "cret9" behind.
        // Looking for that tail catches it.
        EXPECT_FALSE(shown.contains(QLatin1String("cret9"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String("=***"))) << shown.toStdString();
    }
}

TEST(ConnectionKinds, TableHoldsThirteenKindsAndOffersElevenInOrder)
{
    ASSERT_EQ(ConnectionKinds::all().size(), 13);
    // The offered list skips code 11, so a position in it is not a code: the eleventh entry has
    // code 12. Kinds are looked up with find(), which gives null for codes outside the table, as 0
    // and 14 show.
    QList<int> codes;
    for (const auto& k : ConnectionKinds::offered())
        codes.append(k.code);
    EXPECT_EQ(codes, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    ASSERT_NE(ConnectionKinds::find(5), nullptr);
    EXPECT_EQ(ConnectionKinds::find(5)->templateText,
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=SET_DATA_SOURCE;Extended Properties=")
                  + QChar(34) + QStringLiteral("Excel 8.0;HDR=Yes;IMEX=1") + QChar(34));
    EXPECT_TRUE(ConnectionKinds::find(1)->templateText.isEmpty());
    EXPECT_TRUE(ConnectionKinds::find(1)->entryText.isEmpty());
    EXPECT_TRUE(ConnectionKinds::find(2)->entryText.isEmpty());
    EXPECT_EQ(ConnectionKinds::find(7)->entryText, QStringLiteral("Microsoft SQL Server 2000"));
    EXPECT_EQ(ConnectionKinds::find(14), nullptr);
    EXPECT_EQ(ConnectionKinds::find(0), nullptr);
}

} // namespace
