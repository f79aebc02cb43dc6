#include "platform/PictureSaver.h"
#include "platform/UserFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using platform::UserFile;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The process's umask while it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

class UserFileTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QStringList names() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(UserFileTest, NewAndReplacedFilesTakeTheModeOfTheUmaskWhateverWroteThem)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const struct {
        const char* name;
        std::function<bool(const QString&)> write;
    } writers[] = {
        {"bytes", [](const QString& path) { return UserFile::write(path, "dados"); }},
        {"a stream", [](const QString& path) {
             UserFile f(path);
             return f.isOpen() && f.file().write("dados") == 5 && f.commit();
         }},
        {"a picture", [&](const QString& path) { return platform::PictureSaver::save(picture, path, 90); }},
    };
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        const Umask umask(mask);
        for (const auto& w : writers) {
            SCOPED_TRACE(std::string(w.name) + " under umask " + std::to_string(mask));
            const QString target = file(QStringLiteral("saida.png"));
            QFile::remove(target);
            ASSERT_TRUE(w.write(target));
            EXPECT_EQ(modeOf(target), 0666u & ~mask);
            // A file of another mode in its place is replaced by one of the umask's.
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600 | S_IXUSR), 0);
            ASSERT_TRUE(w.write(target));
            EXPECT_EQ(modeOf(target), 0666u & ~mask);
            EXPECT_EQ(names(), QStringList{QStringLiteral("saida.png")});
        }
    }
}

TEST_F(UserFileTest, OnlyACommittedFileReplacesTheTargetAndKilledWritesLeaveNothingForLong)
{
    const QString target = file(QStringLiteral("x.lum"));
    writeFile(target, "old");
    {
        UserFile f(target);
        ASSERT_TRUE(f.isOpen());
        EXPECT_TRUE(f.path().startsWith(target + QLatin1Char('.')));
        f.file().write("new, but never committed");
    }
    EXPECT_EQ(readFile(target), QByteArray("old"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("x.lum")});

    // What writes killed half-way left beside this target goes at its next write; the rest stays.
    for (const char* name : {"x.lum.0badf00d.tmp", "x.lum.0badf00d.tmp.Ab12Cd", "y.lum.0badf00d.tmp", "x.lum.notes"})
        writeFile(file(QString::fromLatin1(name)), "left");
    ASSERT_TRUE(UserFile::write(target, "new"));
    EXPECT_EQ(readFile(target), QByteArray("new"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("x.lum"), QStringLiteral("x.lum.notes"), QStringLiteral("y.lum.0badf00d.tmp")}));

    // A folder that is not there: nothing is written, and the reason is given.
    UserFile nowhere(file(QStringLiteral("missing/x.lum")));
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_FALSE(nowhere.commit());
    EXPECT_FALSE(nowhere.errorString().isEmpty());
}

// The journal names each write under way while it lasts, and the next start removes what a killed one left: the
// temporary files it names (and what a writer of their own made beside one), never a file of another name, one it
// does not name or a name that is no full path. Without a journal nothing is kept.
TEST_F(UserFileTest, TheNextStartRemovesWhatKilledWritesLeftAndNothingElse)
{
    const QString journal = file(QStringLiteral("Lumetra.writes"));
    QTemporaryDir saidas;
    const auto em = [&](const char* name) { return QDir(saidas.path()).filePath(QString::fromLatin1(name)); };
    UserFile::useJournal(journal);
    QString deixado;
    {
        UserFile f(em("x.lum"));
        ASSERT_TRUE(f.isOpen());
        deixado = f.path();
        EXPECT_EQ(readFile(journal), QFile::encodeName(deixado).toPercentEncoding() + '\n');
        // Killed here: what it wrote, and the file a writer of its own made beside it, stay with the journal.
        f.file().write("partial");
        f.file().flush();
        ASSERT_TRUE(QFile::copy(journal, journal + QStringLiteral(".killed")));
        ASSERT_TRUE(QFile::copy(deixado, deixado + QStringLiteral(".copy")));
    }
    EXPECT_FALSE(QFile::exists(journal));
    ASSERT_TRUE(QFile::rename(journal + QStringLiteral(".killed"), journal));
    ASSERT_TRUE(QFile::rename(deixado + QStringLiteral(".copy"), deixado));
    writeFile(deixado + QStringLiteral(".Ab12Cd"), "zip");
    // Names of the user's and names the journal does not give as ours.
    for (const char* name : {"x.lum", "x.lum.notes", "y.lum.0badf00d.tmp", "relatorio.txt"})
        writeFile(em(name), "keep");
    QFile extra(journal);
    ASSERT_TRUE(extra.open(QIODevice::Append));
    for (const QString& named : {em("relatorio.txt"), QStringLiteral("y.lum.0badf00d.tmp"), em("x.lum.notes") + QStringLiteral(".0badf00d")})
        extra.write(QFile::encodeName(named).toPercentEncoding() + '\n');
    extra.close();

    UserFile::useJournal(journal);
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(QDir(saidas.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("relatorio.txt"), QStringLiteral("x.lum"), QStringLiteral("x.lum.notes"),
                           QStringLiteral("y.lum.0badf00d.tmp")}));
    // A committed write leaves no journal behind; without one, a write keeps none.
    ASSERT_TRUE(UserFile::write(em("x.lum"), "new"));
    EXPECT_FALSE(QFile::exists(journal));
    UserFile::useJournal(QString());
    {
        UserFile f(em("z.lum"));
        ASSERT_TRUE(f.isOpen());
        EXPECT_FALSE(QFile::exists(journal));
    }
}

TEST_F(UserFileTest, ANewFileIsNeverWrittenOverAnotherOrThroughALink)
{
    const QString existing = file(QStringLiteral("Log.csv"));
    writeFile(existing, "keep");
    const QString elsewhere = file(QStringLiteral("alheio.txt"));
    writeFile(elsewhere, "keep");
    const QString link = file(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    for (const QString& path : {existing, link}) {
        errno = 0;
        EXPECT_EQ(UserFile::createNew(path), -1);
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(readFile(existing), QByteArray("keep"));
    EXPECT_EQ(readFile(elsewhere), QByteArray("keep"));
    const int fd = UserFile::createNew(file(QStringLiteral("novo.csv")));
    ASSERT_GE(fd, 0);
    ::close(fd);
}
