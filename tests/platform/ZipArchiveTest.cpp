/*
 * Exercises packing and unpacking of encrypted archives against real files, the 7z program and
 * archives built directly with libzip. The fixture gives each test its own temporary folder with
 * source files, an empty target and an archive path; a test packs or crafts an archive, unpacks it
 * into the target, then compares the status code and what lies in the target. Refusals are held to
 * a strict rule: whatever the reason, the target stays empty. The tests that run 7z need it on the
 * path.
 */
#include "common/PacotesHostis.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

using platform::ZipArchive;

namespace {

const QString kPassword = QStringLiteral("Pacote#123");

// ASSERT_TRUE leaves only this helper, not the test that called it, and needs a void return type.
// The file is closed, and so flushed, when f goes out of scope, so callers can read it at once.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A file that cannot be opened reads as empty, the same as an empty file, so the status of pack or
// unpack is asserted before contents are compared.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives back standard output only and waits at most two minutes, so a tool that hangs cannot block
// the tests for ever.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The same size and seed give the same bytes on every run. The product wraps at 32 bits, as
// unsigned arithmetic does, and the top byte is taken because the low bits of such a generator
// repeat soonest. Data like this hardly compresses, which keeps the source files far from any
// ratio limit.
QByteArray pseudoRandom(int size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = static_cast<char>(seed >> 24);
    }
    return out;
}

// An archive whose one entry has the given name and, when symlink is set, the kind of a link.
void craftArchive(const QString& path, const char* name, bool symlink = false)
{
    int error = 0;
    // ZIP_TRUNCATE drops what an earlier case left at the same path, so the archive holds just the
    // one entry.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    static const char data[] = "payload";
    // libzip reads the buffer only when the archive is closed, and the last argument 0 leaves it
    // in the caller's hands; the static array outlives both.
    zip_source_t* s = zip_source_buffer(z, data, sizeof data - 1, 0);
    const zip_int64_t i = zip_file_add(z, name, s, 0);
    ASSERT_GE(i, 0);
    // A Unix file mode sits in the upper 16 bits of the external attributes, so the link type has
    // to be shifted there to be seen as one.
    if (symlink)
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    // The archive reaches the disk here; until the close succeeds there is no file to test.
    ASSERT_EQ(zip_close(z), 0);
}

// The archive path lies beside the source and target folders, never inside them, so the listing of
// the target holds nothing but what an unpack wrote.
class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(source()));
        ASSERT_TRUE(QDir().mkpath(target()));
        // Together 121000 bytes. The names also matter: the .cub entry is expected to be stored
        // and the others deflated, and the last name has a space and a letter outside ASCII.
        writeFile(QDir(source()).filePath(QStringLiteral("Repository.dat")), pseudoRandom(70000, 1));
        writeFile(QDir(source()).filePath(QStringLiteral("3.cub")), pseudoRandom(50000, 2));
        writeFile(QDir(source()).filePath(QStringLiteral("logo ç.png")), QByteArray(1000, 'x'));
    }
    QString source() const { return m_dir.filePath(QStringLiteral("src")); }
    QString target() const { return m_dir.filePath(QStringLiteral("out")); }
    QString archive() const { return m_dir.filePath(QStringLiteral("x.lum")); }
    QStringList sourceFiles() const
    {
        QStringList out;
        for (const QString& n : QDir(source()).entryList(QDir::Files, QDir::Name))
            out << QDir(source()).filePath(n);
        return out;
    }
    void emptyTarget() const
    {
        // The folder itself goes too and must be made again, since an unpack into a missing folder
        // fails with WriteFailed.
        QDir(target()).removeRecursively();
        QDir().mkpath(target());
    }
    QStringList targetNames() const
    {
        // Hidden and system entries are listed as well, so a temporary file with a leading dot or
        // a dangling link left by a refused unpack would be noticed.
        return QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ZipArchiveTest, PackedFilesUnpackIdentically)
{
    ASSERT_EQ(ZipArchive::pack(archive(), sourceFiles(), kPassword), ZipArchive::Ok);
    ASSERT_EQ(ZipArchive::unpack(archive(), target(), kPassword), ZipArchive::Ok);
    // Comparing the names first makes the loop below complete: it walks the target, so a file that
    // was never written would otherwise go unseen.
    EXPECT_EQ(targetNames(), QDir(source()).entryList(QDir::Files, QDir::Name));
    for (const QString& n : targetNames())
        EXPECT_EQ(readFile(QDir(target()).filePath(n)), readFile(QDir(source()).filePath(n))) << n.toStdString();
    // Masking with the group and other read bits must leave nothing: an unpacked file is readable
    // by its owner only.
    EXPECT_EQ(QFile(QDir(target()).filePath(QStringLiteral("3.cub"))).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(ZipArchiveTest, OtherToolsSeeFlatAes256EntriesAndExtractThem)
{
    ASSERT_EQ(ZipArchive::pack(archive(), sourceFiles(), kPassword), ZipArchive::Ok);
    // With -slt the tool prints one "key = value" line per property, which the loop below can pick
    // apart by prefix.
    const QString listing = run(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), archive()});
    QStringList paths, methods;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        // The listing also names the archive itself in a Path line; that one is skipped, leaving
        // one path per entry.
        if (line.startsWith(QLatin1String("Path = ")) && line != QLatin1String("Path = ") + archive())
            paths << line.mid(7).trimmed();
        if (line.startsWith(QLatin1String("Method = ")))
            methods << line.mid(9).trimmed();
    }
    EXPECT_EQ(paths.size(), 3);
    for (const QString& p : paths)
        EXPECT_TRUE(ZipArchive::isBareFileName(p)) << p.toStdString();
    ASSERT_EQ(methods.size(), 3);
    for (const QString& m : methods)
        EXPECT_TRUE(m.startsWith(QLatin1String("AES-256"))) << m.toStdString();
    EXPECT_EQ(methods.filter(QStringLiteral("AES-256 Store")).size(), 1); // the cube file
    EXPECT_EQ(methods.filter(QStringLiteral("AES-256 Deflate")).size(), 2);

    int rc = -1;
    // 7z takes the values of -p and -o joined to the switch, with no space between.
    run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-p") + kPassword, QStringLiteral("-o") + target(), archive()}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(readFile(QDir(target()).filePath(QStringLiteral("Repository.dat"))),
              readFile(QDir(source()).filePath(QStringLiteral("Repository.dat"))));
}

TEST_F(ZipArchiveTest, ArchivesOfOtherToolsOpen)
{
    int rc = -1;
    QStringList args{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"), QStringLiteral("-p") + kPassword, archive()};
    args << sourceFiles();
    run(QStringLiteral("7z"), args, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(ZipArchive::unpack(archive(), target(), kPassword), ZipArchive::Ok);
    for (const QString& n : QDir(source()).entryList(QDir::Files))
        EXPECT_EQ(readFile(QDir(target()).filePath(n)), readFile(QDir(source()).filePath(n))) << n.toStdString();

    // Those archives carry no CRC on AES entries; an altered entry is still caught by its
    // authentication code.
    QByteArray bytes = readFile(archive());
    // Each local header comes before the central directory, so the first match of the name is the
    // one directly in front of the entry's data.
    const qsizetype header = bytes.indexOf("3.cub");
    ASSERT_GT(header, 0);
    // From the name's start, 5 bytes skip the name and 11 the AES extra field; 300 more lands
    // beyond the 16-byte salt and the 2-byte password check, within the encrypted 50000 bytes. The
    // password is therefore still accepted, and the failure is ReadFailed, not WrongPassword.
    bytes[header + 5 + 11 + 300] = static_cast<char>(bytes[header + 5 + 11 + 300] ^ 0x5a);
    writeFile(archive(), bytes);
    // The first unpack filled the target, so it has to be emptied for the check that the damaged
    // archive writes nothing.
    QDir(target()).removeRecursively();
    QDir().mkpath(target());
    EXPECT_EQ(ZipArchive::unpack(archive(), target(), kPassword), ZipArchive::ReadFailed);
    EXPECT_TRUE(targetNames().isEmpty());
}

// Entries of every AES key length decode, and the work an unpack counts is one key derivation per salt
// (every entry has its own) and one write per entry, all of it done by the end.
TEST_F(ZipArchiveTest, EveryKeyLengthDecodesAndTheWorkIsCounted)
{
    for (const char* metodo : {"AES128", "AES192", "AES256"}) {
        SCOPED_TRACE(metodo);
        // The "a" command adds to an archive that exists, so the one of the previous key length
        // must go first.
        QFile::remove(archive());
        emptyTarget();
        int rc = -1;
        QStringList args{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=") + QLatin1String(metodo),
                         QStringLiteral("-p") + kPassword, archive()};
        args << sourceFiles();
        run(QStringLiteral("7z"), args, &rc);
        ASSERT_EQ(rc, 0);
        ZipArchive::Progress progress;
        ASSERT_EQ(ZipArchive::unpack(archive(), target(), kPassword, ZipArchive::Limits{}, nullptr, &progress), ZipArchive::Ok);
        for (const QString& n : QDir(source()).entryList(QDir::Files))
            EXPECT_EQ(readFile(QDir(target()).filePath(n)), readFile(QDir(source()).filePath(n))) << n.toStdString();
        // Three entries with a salt each make 3 key derivations, and their 3 writes bring the
        // total to 6.
        EXPECT_EQ(progress.total.load(), 6);
        EXPECT_EQ(progress.done.load(), 6);
    }
}

TEST_F(ZipArchiveTest, BadArchivesAreRefusedWithoutWritingAnything)
{
    ASSERT_EQ(ZipArchive::pack(archive(), sourceFiles(), kPassword), ZipArchive::Ok);
    const QByteArray good = readFile(archive());
    // Each case writes its own archive at the path it is given, or removes what is there, and
    // names the password and the status expected.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        QString password;
        int expected;
    };
    const QList<Case> cases = {
        {"random file", [](const QString& p) { writeFile(p, pseudoRandom(5000, 9)); }, kPassword, ZipArchive::NotAnArchive},
        {"wrong password", [&](const QString& p) { writeFile(p, good); }, QStringLiteral("outra senha"), ZipArchive::WrongPassword},
        {"truncated", [&](const QString& p) { writeFile(p, good.left(good.size() / 2)); }, kPassword, ZipArchive::NotAnArchive},
        {"parent folder", [](const QString& p) { craftArchive(p, "../evil"); }, kPassword, ZipArchive::UnsafeEntry},
        {"absolute path", [](const QString& p) { craftArchive(p, "/tmp/evil"); }, kPassword, ZipArchive::UnsafeEntry},
        {"sub-folder", [](const QString& p) { craftArchive(p, "sub/x"); }, kPassword, ZipArchive::UnsafeEntry},
        {"backslash", [](const QString& p) { craftArchive(p, "sub\\x"); }, kPassword, ZipArchive::UnsafeEntry},
        {"drive", [](const QString& p) { craftArchive(p, "C:evil"); }, kPassword, ZipArchive::UnsafeEntry},
        {"directory entry", [](const QString& p) { craftArchive(p, "dir/"); }, kPassword, ZipArchive::UnsafeEntry},
        {"symlink", [](const QString& p) { craftArchive(p, "link", true); }, kPassword, ZipArchive::UnsafeEntry},
        {"missing", [](const QString& p) { QFile::remove(p); }, kPassword, ZipArchive::CannotOpen},
    };
    const QString bad = m_dir.filePath(QStringLiteral("bad.lum"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one path; each make replaces or deletes the file of the case before.
        c.make(bad);
        EXPECT_EQ(ZipArchive::unpack(bad, target(), c.password), c.expected);
        EXPECT_TRUE(targetNames().isEmpty());
        // These are the two places the crafted names would reach if they were followed: the
        // absolute path, and "../evil" seen from the target, which is the folder above it.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil")));
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("evil"))));
    }
}

TEST_F(ZipArchiveTest, SizeLimitsAreEnforcedBeforeUnpacking)
{
    ASSERT_EQ(ZipArchive::pack(archive(), sourceFiles(), kPassword), ZipArchive::Ok);
    ZipArchive::Limits small;
    // The source files add up to 70000 + 50000 + 1000 = 121000 bytes, above this limit, though
    // each one alone is below it.
    small.maxTotalBytes = 100000;
    EXPECT_EQ(ZipArchive::unpack(archive(), target(), kPassword, small), ZipArchive::UnsafeEntry);
    ZipArchive::Limits few;
    // Three entries against a limit of two.
    few.maxEntries = 2;
    EXPECT_EQ(ZipArchive::unpack(archive(), target(), kPassword, few), ZipArchive::UnsafeEntry);
    // One check serves both refusals, as nothing empties the target between them.
    EXPECT_TRUE(targetNames().isEmpty());
}

TEST_F(ZipArchiveTest, HiddenNamesBombsPlainEntriesAndAFullDiskAreRefused)
{
    const QString bomb = m_dir.filePath(QStringLiteral("bomb.lum"));
    writeFile(m_dir.filePath(QStringLiteral("zeros.dat")), QByteArray(4 << 20, '\0'));
    ASSERT_EQ(ZipArchive::pack(bomb, {m_dir.filePath(QStringLiteral("zeros.dat"))}, kPassword), ZipArchive::Ok);
    ASSERT_EQ(ZipArchive::pack(archive(), sourceFiles(), kPassword), ZipArchive::Ok);
    const QString plain = m_dir.filePath(QStringLiteral("plain.lum"));
    craftArchive(plain, "Repository.dat");
    const QString dotted = m_dir.filePath(QStringLiteral("dot.lum"));
    craftArchive(dotted, ".bashrc");

    struct Case {
        const char* name;
        QString archive;
        std::function<void(ZipArchive::Limits&)> limit;
        int expected;
    };
    // Each case changes only the limits it is about and leaves the rest at their defaults. In the
    // small-entries case the files total 121000 bytes, below the floor of 1048576, so even a ratio
    // limit of 1 does not refuse them.
    const QList<Case> cases = {
        {"a name beginning with a dot", dotted, [](ZipArchive::Limits&) {}, ZipArchive::UnsafeEntry},
        {"4 MiB of zeros, some thousand times its packed size", bomb, [](ZipArchive::Limits&) {}, ZipArchive::UnsafeEntry},
        {"the same under a wider ratio", bomb, [](ZipArchive::Limits& l) { l.maxRatio = 100000; }, ZipArchive::Ok},
        {"small entries need no ratio", archive(), [](ZipArchive::Limits& l) { l.maxRatio = 1; l.ratioFloorBytes = 1 << 20; }, ZipArchive::Ok},
        {"a plain entry where all must be encrypted", plain, [](ZipArchive::Limits& l) { l.encryptedOnly = true; }, ZipArchive::UnsafeEntry},
        {"encrypted entries where all must be", archive(), [](ZipArchive::Limits& l) { l.encryptedOnly = true; }, ZipArchive::Ok},
        // The margin is all the free space and a GiB more: files other processes delete meanwhile make no room.
        {"no room left on the disk", archive(),
         [&](ZipArchive::Limits& l) {
             l.freeSpaceMarginBytes = QStorageInfo(target()).bytesAvailable() + (qint64(1) << 30);
         },
         ZipArchive::UnsafeEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that end in Ok leave files behind, which would spoil the emptiness check of a
        // later refusal.
        emptyTarget();
        ZipArchive::Limits limits;
        c.limit(limits);
        EXPECT_EQ(ZipArchive::unpack(c.archive, target(), kPassword, limits), c.expected);
        if (c.expected != ZipArchive::Ok) { {
            EXPECT_TRUE(targetNames().isEmpty());
        }
        }
    }
}

TEST_F(ZipArchiveTest, PackFailsOnAMissingFileOrFolder)
{
    QStringList files = sourceFiles();
    files << QDir(source()).filePath(QStringLiteral("gone.cub"));
    // An input that cannot be read and an output that cannot be created give different codes:
    // CannotOpen for the missing source, WriteFailed for the missing folder.
    EXPECT_EQ(ZipArchive::pack(archive(), files, kPassword), ZipArchive::CannotOpen);
    EXPECT_EQ(ZipArchive::pack(m_dir.filePath(QStringLiteral("no/such/x.lum")), sourceFiles(), kPassword), ZipArchive::WriteFailed);
}

TEST_F(ZipArchiveTest, EntriesOfAnySizeAndTheWholeKeepToTheRatioAndRefusalsTellWhy)
{
    // Entries of exactly 1 MiB, each some thousand times its packed size.
    QStringList megabytes;
    for (int i = 0; i < 4; ++i) {
        // The names end in .src, not in .cub, the ending that the 7z listing test finds stored; an
        // entry stored as it is would have no high ratio to refuse.
        megabytes << m_dir.filePath(QStringLiteral("%1.cub.src").arg(i));
        writeFile(megabytes.last(), QByteArray(1 << 20, '\0'));
    }
    const QString ones = m_dir.filePath(QStringLiteral("ones.lum"));
    ASSERT_EQ(ZipArchive::pack(ones, megabytes, kPassword), ZipArchive::Ok);
    ASSERT_EQ(ZipArchive::pack(archive(), sourceFiles(), kPassword), ZipArchive::Ok);
    const QString junk = m_dir.filePath(QStringLiteral("junk.lum"));
    writeFile(junk, pseudoRandom(5000, 9));

    using Cause = ZipArchive::Cause;
    struct Case {
        const char* name;
        QString archive;
        std::function<void(ZipArchive::Limits&)> limit;
        QString target;
        int expected;
        Cause cause;
    };
    const QString missing = m_dir.filePath(QStringLiteral("missing"));
    // A name of 256 bytes, one more than the file system takes.
    const QString longName = m_dir.filePath(QStringLiteral("long.lum"));
    // 252 letters and the four of ".png" make the 256 bytes.
    craftArchive(longName, QByteArray(252, 'n').append(".png").constData());
    const QString shortAes = m_dir.filePath(QStringLiteral("short.lum"));
    pacotes_hostis::pacoteAesCurto(shortAes);
    // The status says what the caller gets and the cause says why: UnsafeEntry appears here with
    // OverLimits, NoSpace and Damaged. In the case with a floor of 1 MiB, no single entry exceeds
    // it, but the four together hold 4 MiB and are judged as a whole.
    const QList<Case> cases = {
        {"an AES entry too short to be one, whatever its ratio", shortAes, [](ZipArchive::Limits&) {}, target(),
         ZipArchive::ReadFailed, Cause::Damaged},
        {"entries of 1 MiB", ones, [](ZipArchive::Limits&) {}, target(), ZipArchive::UnsafeEntry, Cause::OverLimits},
        {"the same, each entry below the floor but not the whole", ones,
         [](ZipArchive::Limits& l) { l.ratioFloorBytes = 1 << 20; }, target(), ZipArchive::UnsafeEntry, Cause::OverLimits},
        {"a total above the limit", archive(), [](ZipArchive::Limits& l) { l.maxTotalBytes = 100000; }, target(),
         ZipArchive::UnsafeEntry, Cause::OverLimits},
        {"no room left on the disk", archive(),
         [&](ZipArchive::Limits& l) { l.freeSpaceMarginBytes = QStorageInfo(target()).bytesAvailable() + (qint64(1) << 30); },
         target(), ZipArchive::UnsafeEntry, Cause::NoSpace},
        {"a target folder that is not there", archive(), [](ZipArchive::Limits&) {}, missing, ZipArchive::WriteFailed,
         Cause::CannotWrite},
        {"not an archive", junk, [](ZipArchive::Limits&) {}, target(), ZipArchive::NotAnArchive, Cause::Damaged},
        {"a name the file system refuses", longName, [](ZipArchive::Limits&) {}, target(), ZipArchive::UnsafeEntry,
         Cause::Damaged},
        {"a sound archive", archive(), [](ZipArchive::Limits&) {}, target(), ZipArchive::Ok, Cause::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyTarget();
        ZipArchive::Limits limits;
        c.limit(limits);
        // Starts at a value other than None, so the sound archive also proves that a successful
        // unpack sets the cause.
        Cause cause = Cause::Damaged;
        EXPECT_EQ(ZipArchive::unpack(c.archive, c.target, kPassword, limits, &cause), c.expected);
        EXPECT_EQ(cause, c.cause);
        if (c.expected != ZipArchive::Ok) {
            EXPECT_TRUE(targetNames().isEmpty());
        }
    }
    emptyTarget();
    // Starts at None here, so Damaged can only have been set by the unpack; a wrong password is
    // told apart by the status, not by the cause.
    Cause cause = Cause::None;
    EXPECT_EQ(ZipArchive::unpack(archive(), target(), QStringLiteral("outra"), ZipArchive::Limits{}, &cause),
              ZipArchive::WrongPassword);
    EXPECT_EQ(cause, Cause::Damaged);
}

// Packing counts its work (each entry's key, then each MiB of each file, at least one a file) and gives every entry
// a salt of its own, so that no two share a key stream; what it writes unpacks as it was.
TEST_F(ZipArchiveTest, PackingCountsItsWorkAndGivesEachEntryASaltOfItsOwn)
{
    writeFile(QDir(source()).filePath(QStringLiteral("9.cub")), pseudoRandom(5 << 19, 3)); // 2.5 MiB
    ZipArchive::Progress progress;
    ASSERT_EQ(ZipArchive::pack(archive(), sourceFiles(), kPassword, &progress), ZipArchive::Ok);
    // Four keys, one step each for the three files below 1 MiB, and three for 9.cub, whose 2.5 MiB
    // round up: 10 in all.
    EXPECT_EQ(progress.total.load(), 4 + 1 + 1 + 1 + 3);
    EXPECT_EQ(progress.done.load(), progress.total.load());

    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(archive()).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(z, nullptr) << error;
    QSet<QByteArray> salts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        // ZIP_FL_ENCRYPTED gives the entry's bytes as they are stored, without a password; an
        // AES-256 entry begins with its 16-byte salt.
        zip_file_t* raw = zip_fopen_index(z, zip_uint64_t(i), ZIP_FL_ENCRYPTED);
        ASSERT_NE(raw, nullptr);
        QByteArray salt(16, '\0');
        EXPECT_EQ(zip_fread(raw, salt.data(), 16), 16);
        zip_fclose(raw);
        salts.insert(salt);
    }
    // Closes the archive without writing anything back to it.
    zip_discard(z);
    // A set keeps equal values once, so four members for four entries mean that no salt was
    // repeated.
    EXPECT_EQ(salts.size(), 4);
    ASSERT_EQ(ZipArchive::unpack(archive(), target(), kPassword), ZipArchive::Ok);
    for (const QString& n : QDir(source()).entryList(QDir::Files))
        EXPECT_EQ(readFile(QDir(target()).filePath(n)), readFile(QDir(source()).filePath(n))) << n.toStdString();
}
