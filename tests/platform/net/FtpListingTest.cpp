/*
 * Checks the text rules around FTP: how one line of a directory listing becomes an entry, which
 * names may be used locally, how a password is blanked out of an error text, and how a setting
 * decides on TLS. The functions under test are static and take plain values, so no server is
 * involved and the tests share no state. The tests mostly walk a list of inputs and attach the
 * input to a failure, which tells the bad one apart.
 */
#include "platform/FtpClient.h"
#include "platform/FtpListing.h"

#include <gtest/gtest.h>

using platform::FtpClient;
using platform::FtpListing;
using Kind = FtpListing::Kind;

TEST(FtpListing, ReadsTheLinesOfUnixAndWindowsServers)
{
    struct Case {
        const char* line;
        bool entry;
        Kind kind;
        const char* name;
        qint64 size;
    };
    // A size of -1 means no size is reported: a Windows folder has none, and a link gives -1
    // although its line says 10. The device row has "1,   3" where a size would be, and 3 is
    // expected. 5000000000 does not fit in 32 bits. After the time one space is the separator, so
    // a second space belongs to the name " espaco.lum".
    const Case cases[] = {
        {"-rw-r--r--    1 ftp      ftp          5000 Dec 14 15:19 vendas.lum", true, Kind::File, "vendas.lum", 5000},
        {"-rw-r--r--   1 1000 1000 42 Jan  1  2024 relatorio 2024.lum", true, Kind::File, "relatorio 2024.lum", 42},
        {"-rw-r--r-- 1 owner 7 Dec 14 2025 sem grupo.lum", true, Kind::File, "sem grupo.lum", 7},
        {"-rw-r--r--+  1 u g 9 Dec 14 15:19 acl.lum", true, Kind::File, "acl.lum", 9},
        {"-rw-r--r--   1 u g 5000000000 Dec 14 15:19 grande.lum", true, Kind::File, "grande.lum", 5000000000LL},
        {"-rw-r--r--   1 u g 12 Dec 14 15:19  espaco.lum", true, Kind::File, " espaco.lum", 12},
        {"drwxr-xr-x    2 ftp      ftp          4096 Dec 14 15:19 antigos.lum", true, Kind::Folder, "antigos.lum", 4096},
        {"lrwxrwxrwx    1 ftp      ftp            10 Dec 14 15:19 atalho.lum -> vendas.lum", true, Kind::Link, "atalho.lum", -1},
        {"crw-rw-rw-    1 root     root       1,   3 Dec 14 15:19 null", true, Kind::Other, "null", 3},
        {"12-14-26  03:19PM                 5000 vendas.lum", true, Kind::File, "vendas.lum", 5000},
        {"12-14-2026  15:19                  17 dois nomes.lum", true, Kind::File, "dois nomes.lum", 17},
        {"12-14-26  03:19PM       <DIR>          antigos", true, Kind::Folder, "antigos", -1},
        {"total 12", false, Kind::Other, "", -1},
        {"", false, Kind::Other, "", -1},
        {"vendas.lum", false, Kind::Other, "", -1},
        {"-rw-r--r--    1 ftp      ftp          5000 Dec 14 15:19 ", false, Kind::Other, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto entry = FtpListing::parseLine(QByteArray(c.line));
        ASSERT_EQ(entry.has_value(), c.entry);
        // A refused line holds no entry, so reading through it below would be undefined behaviour.
        if (!c.entry)
            continue;
        EXPECT_EQ(entry->kind, c.kind);
        EXPECT_EQ(entry->name, QString::fromUtf8(c.name));
        EXPECT_EQ(entry->size, c.size);
    }
}

TEST(FtpListing, KeepsUtf8NamesAndDropsBrokenOnes)
{
    const auto accented = FtpListing::parseLine("-rw-r--r-- 1 u g 3 Dec 14 15:19 relat\xc3\xb3rio.lum");
    ASSERT_TRUE(accented);
    EXPECT_EQ(accented->name, QString::fromUtf8("relat\xc3\xb3rio.lum"));
    // Latin-1 bytes could not be asked for again under the same name.
    EXPECT_FALSE(FtpListing::parseLine("-rw-r--r-- 1 u g 3 Dec 14 15:19 relat\xf3rio.lum"));
}

TEST(FtpClientNames, OnlyBareFileNamesAreLocalNames)
{
    for (const char* name : {"vendas.lum", "relatorio 2024.lum", ".oculto.lum", "a..b.lum"})
        EXPECT_TRUE(FtpClient::isBareFileName(QString::fromUtf8(name))) << name;
    // "c:vendas.lum" has no slash and is still refused for its colon; the last two carry control
    // characters.
    for (const char* name : {"", ".", "..", "../vendas.lum", "pasta/vendas.lum", "pasta\\vendas.lum", "c:vendas.lum",
                             "/etc/passwd", "linha\nnova.lum", "del\x7f.lum"})
        EXPECT_FALSE(FtpClient::isBareFileName(QString::fromUtf8(name))) << name;
}

TEST(FtpClientNames, ErrorTextsLoseThePassword)
{
    EXPECT_EQ(FtpClient::withoutSecret(QStringLiteral("login as ana with s3cr3t refused (s3cr3t)"), QStringLiteral("s3cr3t")),
              QStringLiteral("login as ana with *** refused (***)"));
    // An empty password matches at every position of a text, so it must leave the text unchanged.
    EXPECT_EQ(FtpClient::withoutSecret(QStringLiteral("no password here"), QString()), QStringLiteral("no password here"));
}

TEST(FtpClientNames, OnlyASettingOfZeroTurnsTlsOff)
{
    for (const char* value : {"0", " 0 "})
        EXPECT_FALSE(FtpClient::tlsFromSetting(QString::fromUtf8(value))) << value;
    // "00" and the capital letter O only resemble zero, and an empty setting also keeps TLS on.
    for (const char* value : {"", "1", "no", "false", "off", "00", "O"})
        EXPECT_TRUE(FtpClient::tlsFromSetting(QString::fromUtf8(value))) << value;
}
