/*
 * Checks how IniFile reads and writes settings by laying down exact bytes in a temporary folder,
 * calling read() or write(), and comparing the value or the whole file. The whole-file comparisons
 * show that line ends, blank lines and neighbouring sections stay as they were. Each call goes
 * through a new IniFile, so no object carries a value from a write to a read.
 */
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::IniFile;

namespace {

const QString kSection = QStringLiteral("Lumetra Dorodado Zarodoriruzo");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // ASSERT_TRUE leaves the function on failure, so it needs a void return type. f closes as it
    // goes out of scope, which flushes the bytes before IniFile reads them.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class IniFileTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty folder.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Lumetra.ini")); }
};

struct ReadCase {
    const char* name;
    QByteArray content;
    const char* section;
    const char* key;
    QString expected;
};

TEST_F(IniFileTest, ReadsLikeTheProfileFunctions)
{
    const QByteArray longValue(1500, 'x');
    const ReadCase cases[] = {
        {"missing key", "[Lumetra Dorodado Zarodoriruzo]\r\nSkin=a\r\n", "Lumetra Dorodado Zarodoriruzo", "Language", ""},
        {"leading blanks dropped", "[Lumetra Dorodado Zarodoriruzo]\r\nLanguage=  2\r\n", "Lumetra Dorodado Zarodoriruzo", "Language", "2"},
        {"trailing blanks dropped", "[Lumetra Dorodado Zarodoriruzo]\nLanguage=2   \n", "Lumetra Dorodado Zarodoriruzo", "Language", "2"},
        {"value cut to 999", "[S]\nK=" + longValue + "\n", "S", "K", QString(999, QLatin1Char('x'))},
        {"section and key in any case", "[lumetra DORODADO zarodoriruzo]\nLOCAL FOLDER=/x/\n", "Lumetra Dorodado Zarodoriruzo", "Local Folder", "/x/"},
        {"blanks around names", "  [ S ]  \n  Key   =v\n", "S", "key", "v"},
        {"comment lines ignored", "[S]\n;Language=9\nLanguage=1\n", "S", "Language", "1"},
        {"comment never matches", "[S]\n; Language=9\n", "S", "Language", ""},
        {"other section ignored", "[A]\nK=1\n[S]\nJ=2\n", "S", "K", ""},
        {"first match wins", "[S]\nK=1\nK=2\n", "S", "K", "1"},
        {"enclosing quotes removed", "[S]\nK=\"a b\"\n", "S", "K", "a b"},
        {"unbalanced quote kept", "[S]\nK=\"a b\n", "S", "K", "\"a b"},
        {"empty value", "[S]\nK=\n", "S", "K", ""},
        {"utf-8 text", "[S]\nK=Área de negócio\n", "S", "K", QStringLiteral("Área de negócio")},
        {"no final newline", "[S]\nK=v", "S", "K", "v"},
    };
    for (const ReadCase& c : cases) {
        writeAll(path(), c.content);
        // A missing key and an empty value cannot be told apart here: a null QString equals an
        // empty one.
        EXPECT_EQ(IniFile(path()).read(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, MissingFileReadsEmpty)
{
    EXPECT_EQ(IniFile(path()).read(kSection, QStringLiteral("Language")), QString());
}

TEST_F(IniFileTest, WriteIntoMissingFileCreatesFileSectionAndKey)
{
    ASSERT_TRUE(IniFile(path()).write(kSection, QStringLiteral("Language"), QStringLiteral("2")));
    EXPECT_EQ(readAll(path()), QByteArray("[Lumetra Dorodado Zarodoriruzo]\nLanguage=2\n"));
    EXPECT_EQ(IniFile(path()).read(kSection, QStringLiteral("language")), QStringLiteral("2"));
}

TEST_F(IniFileTest, WriteChangesOnlyItsKeyLine)
{
    // Holds several things a careless rewrite would disturb: the same key in another section, CRLF
    // line ends, blanks around a value and no newline after the last line.
    const QByteArray before = "; settings\r\n[Other]\r\nLanguage=7\r\n\r\n[Lumetra Dorodado Zarodoriruzo]\r\n"
                              "Skin=  Office.cjstyles  \r\nlanguage = 1\r\nLocal Folder=\r\n\r\n[Tail]\r\nX=1";
    writeAll(path(), before);
    ASSERT_TRUE(IniFile(path()).write(kSection, QStringLiteral("Language"), QStringLiteral("2")));
    QByteArray expected = before;
    // The whole line is replaced, with the caller's spelling of the key and no blanks round the
    // equals sign. Language=7 under [Other] does not match the pattern and so stays in the
    // expected bytes.
    expected.replace("language = 1", "Language=2");
    EXPECT_EQ(readAll(path()), expected);
}

TEST_F(IniFileTest, WriteAddsMissingKeyAtTheEndOfItsSection)
{
    writeAll(path(), "[Lumetra Dorodado Zarodoriruzo]\r\nSkin=a\r\n\r\n[Tail]\r\nX=1\r\n");
    ASSERT_TRUE(IniFile(path()).write(kSection, QStringLiteral("Local Folder"), QStringLiteral("/r/")));
    // The key goes after the section's last entry, ahead of the blank line, and takes the CRLF of
    // its neighbours.
    EXPECT_EQ(readAll(path()),
              QByteArray("[Lumetra Dorodado Zarodoriruzo]\r\nSkin=a\r\nLocal Folder=/r/\r\n\r\n[Tail]\r\nX=1\r\n"));
}

TEST_F(IniFileTest, WriteAddsMissingSectionAtTheEnd)
{
    writeAll(path(), "[Other]\nX=1");
    ASSERT_TRUE(IniFile(path()).write(kSection, QStringLiteral("Skin"), QStringLiteral("s")));
    // X=1 had no newline, so one is added before the new heading; otherwise the two would share a
    // line.
    EXPECT_EQ(readAll(path()), QByteArray("[Other]\nX=1\n[Lumetra Dorodado Zarodoriruzo]\nSkin=s\n"));
}

TEST_F(IniFileTest, WrittenLineBreaksCannotAddKeys)
{
    writeAll(path(), "[S]\nK=1\n");
    ASSERT_TRUE(IniFile(path()).write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\nLanguage=9")));
    // The line break becomes a space, so Language=9 stays part of K's value.
    EXPECT_EQ(IniFile(path()).read(QStringLiteral("S"), QStringLiteral("Language")), QString());
    EXPECT_EQ(IniFile(path()).read(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("a Language=9"));
}

TEST_F(IniFileTest, FailedWriteLeavesTheFolderUntouched)
{
    const QString missing = m_dir.filePath(QStringLiteral("no/such/folder/Lumetra.ini"));
    EXPECT_FALSE(IniFile(missing).write(kSection, QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_FALSE(QFile::exists(missing));
    // None of the folders on the way to the file was made either.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

} // namespace
