/*
 * Checks the processing log from its single lines up to the file on disk. The first tests call the
 * text functions directly: level and quoting, conversion to Windows-1252, and the time stamp for
 * three locales. The last two open a real file in a temporary folder, which is removed with its
 * contents when the test ends. They follow the order Abrir, Escrever, Fechar and look at bytes,
 * file mode and links.
 */
#include "platform/RuntimeError.h"
#include "refresh/LogProcessamento.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A file that can't be opened gives a marker text, so a failed comparison tells a missing log from
// an empty one.
QByteArray ler(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ProcessingLogTest, OutsideTextsCannotStartLinesOrColumns)
{
    // The level is the number of semicolons put before the text, and they stay outside the quotes.
    // At level 2, a;b becomes ;;"a;b", so the text fills one column whatever it contains.
    const struct {
        int nivel;
        const char* texto;
        const char* linha;
    } casos[] = {
        {0, "FIM: 14/12/2024 10:30:05", "FIM: 14/12/2024 10:30:05"},
        {0, "", ""},
        {1, "PACOTE Diário: x", ";PACOTE Diário: x"},
        {3, "VARIÁVEL total: x", ";;;VARIÁVEL total: x"},
        // Line breaks become blanks, a CR LF one blank.
        {1, "PACOTE a\r\nb\rc\nd: x", ";PACOTE a b c d: x"},
        // A semicolon or a quote makes the text one quoted field, quotes doubled.
        {1, "PACOTE a;b\r\nX: x", ";\"PACOTE a;b X: x\""},
        {2, "ARQUIVO /d/\"q\".lum: x", ";;\"ARQUIVO /d/\"\"q\"\".lum: x\""},
        {0, "ERRO: near \";\": syntax error", "\"ERRO: near \"\";\"\": syntax error\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(LogProcessamento::Linha(c.nivel, QString::fromUtf8(c.texto)), QString::fromUtf8(c.linha));
    }
}

TEST(ProcessingLogTest, TextIsWrittenInWindows1252WithQuestionMarksForTheRest)
{
    // The literals are split after \xCD because a hex escape takes in all hex digits that follow,
    // and the C of CIO is one.
    const struct {
        const char* texto;
        QByteArray bytes;
    } casos[] = {
        {"INÍCIO", QByteArray("IN\xCD" "CIO")},
        {"VARIÁVEL Região ç ü ÿ", QByteArray("VARI\xC1VEL Regi\xE3o \xE7 \xFC \xFF")},
        // The code page's own characters between 0x80 and 0x9F.
        {"€ ‚ ƒ „ … † ‡ ˆ ‰ Š ‹ Œ Ž ‘ ’ “ ” • – — ˜ ™ š › œ ž Ÿ",
         QByteArray("\x80 \x82 \x83 \x84 \x85 \x86 \x87 \x88 \x89 \x8A \x8B \x8C \x8E \x91 \x92 \x93 \x94 \x95 \x96 "
                    "\x97 \x98 \x99 \x9A \x9B \x9C \x9E \x9F")},
        // Everything else, a character beyond the basic plane and the C1 controls included.
        {"日本 😀 \xC2\x81 Ω", QByteArray("?? ? ? ?")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // A character that has no place in the code page gives one question mark, even when it
        // takes two UTF-16 units as the emoji does.
        EXPECT_EQ(LogProcessamento::Windows1252(QString::fromUtf8(c.texto)), c.bytes);
    }
}

TEST(ProcessingLogTest, TimeStampIsTheShortDateAndTheLongTimeWithoutZone)
{
    const QDateTime momento(QDate(2024, 12, 14), QTime(10, 30, 5));
    // The year's length comes from the locale: four digits for pt_BR, two for de_DE.
    EXPECT_EQ(LogProcessamento(QLocale(QStringLiteral("pt_BR"))).Carimbo(momento), QStringLiteral("14/12/2024 10:30:05"));
    EXPECT_EQ(LogProcessamento(QLocale(QStringLiteral("de_DE"))).Carimbo(momento), QStringLiteral("14.12.24 10:30:05"));
    // Only the start is compared, as the English time goes on with a day period. The long time
    // format of QLocale normally names the time zone, hence the check that none is left.
    const QString ingles = LogProcessamento(QLocale(QStringLiteral("en_US"))).Carimbo(momento);
    EXPECT_TRUE(ingles.startsWith(QStringLiteral("12/14/24 10:30:05"))) << ingles.toStdString();
    EXPECT_FALSE(ingles.contains(QStringLiteral("UTC")) || ingles.contains(QStringLiteral("GMT")));
}

TEST(ProcessingLogTest, AnOldLogIsReplacedByANewFileWithCrLfLinesAndTheModeOfTheUmask)
{
    QTemporaryDir pasta;
    const QString log = pasta.filePath(QStringLiteral("Log.csv"));
    QFile antigo(log);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    // Longer than the first new line, so a file that was overwritten without being emptied would
    // show the rest of it.
    antigo.write("linhas antigas que devem sumir\r\n");
    antigo.close();
    ::chmod(QFile::encodeName(log).constData(), 0600);

    LogProcessamento registro(QLocale(QStringLiteral("pt_BR")));
    registro.Abrir(log);
    ASSERT_TRUE(registro.Aberto());
    registro.Escrever(0, QStringLiteral("INÍCIO: x"));
    // Each line is on the disk as soon as it is written.
    EXPECT_EQ(ler(log), QByteArray("IN\xCD" "CIO: x\r\n"));
    registro.Escrever(2, QStringLiteral("a;b"));
    registro.Fechar();
    EXPECT_FALSE(registro.Aberto());
    EXPECT_EQ(ler(log), QByteArray("IN\xCD" "CIO: x\r\n;;\"a;b\"\r\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &info), 0);
    // umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    // The old file was given mode 0600, which merely emptying it would have kept. A new file gets
    // 0666 without the mask's bits, for example 0644 with a mask of 022.
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mascara);
    // Writing after Fechar raises an error; the line is not dropped silently.
    EXPECT_THROW(registro.Escrever(0, QStringLiteral("depois")), platform::RuntimeError);
}

TEST(ProcessingLogTest, ALinkIsRemovedNotFollowedAndWhatCannotBeDeletedStopsTheLog)
{
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("alheio.txt"));
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("de outra pessoa");
    f.close();
    const QString log = pasta.filePath(QStringLiteral("Log.csv"));
    ASSERT_TRUE(QFile::link(alvo, log));

    LogProcessamento registro;
    registro.Abrir(log);
    registro.Escrever(0, QStringLiteral("x"));
    registro.Fechar();
    // The link's target keeps its text, and the log is now an ordinary file of its own. Writing
    // through the link would have changed the target.
    EXPECT_EQ(ler(alvo), QByteArray("de outra pessoa"));
    EXPECT_FALSE(QFileInfo(log).isSymLink());
    EXPECT_EQ(ler(log), QByteArray("x\r\n"));

    // A folder in its place cannot be deleted as a file: nothing is opened.
    const QString pastaNoLugar = pasta.filePath(QStringLiteral("Pasta.csv"));
    ASSERT_TRUE(QDir().mkdir(pastaNoLugar));
    // Caught by hand because the error's number and description are checked too. FAIL throws no
    // RuntimeError, so the handler can't swallow it.
    try {
        registro.Abrir(pastaNoLugar);
        FAIL() << "a folder was opened as the log";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::RuntimeError::PathFileAccessError);
        EXPECT_TRUE(e.description().contains(QStringLiteral("Pasta.csv")));
    }
    // After the failed Abrir the object counts as closed, and the folder is still there.
    EXPECT_FALSE(registro.Aberto());
    EXPECT_TRUE(QFileInfo(pastaNoLugar).isDir());
}

} // namespace
