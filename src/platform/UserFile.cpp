/*
 * Writes a file under a temporary name and renames it over its target. The constructor clears
 * leftovers of the same target, enters a random name in the journal and creates that file; the
 * caller fills it through file() or path(), and commit() flushes it, puts it in place and drops
 * the journal line. Without a successful commit() the destructor removes both file and line. The
 * journal's path and its lock are shared by all objects of the process, so useJournal() has to run
 * before the first write, or it would delete files still being written.
 */
#include "platform/UserFile.h"

#include "platform/DurableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The files of a folder whose names match pattern, hidden ones too, links as links.
void removeMatching(const QDir& folder, const QRegularExpression& pattern)
{
    for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (pattern.match(f.fileName()).hasMatch())
            QFile::remove(f.absoluteFilePath());
}

// Temporary files of earlier writes of target that were killed half-way: ours and the one a
// writer of its own (the zip library) makes beside it ("….tmp.XXXXXX").
void removeLeftovers(const QFileInfo& target)
{
    // For a target report.csv this matches report.csv.0a1b2c3d.tmp and
    // report.csv.0a1b2c3d.tmp.Xy12, but not report.csv.tmp. The name is escaped because its dots
    // and brackets would otherwise act as pattern signs.
    removeMatching(target.absoluteDir(),
                   QRegularExpression(QStringLiteral("^%1\\.[0-9a-f]{8}\\.tmp(\\.[A-Za-z0-9]+)?$")
                                          .arg(QRegularExpression::escape(target.fileName()))));
}

// The journal of the writes under way (UserFile::useJournal): one temporary file's path a line,
// percent-encoded, so that no name breaks a line.
std::mutex g_journalGuard;
QString g_journal;

QByteArray journalLine(const QString& path)
{
    return QFile::encodeName(path).toPercentEncoding();
}

// Does nothing while no journal is set. A journal that cannot be opened is passed over, so the
// write goes on without a line in it.
void journalAdd(const QString& path)
{
    const std::lock_guard<std::mutex> lock(g_journalGuard);
    QFile journal(g_journal);
    if (!g_journal.isEmpty() && journal.open(QIODevice::WriteOnly | QIODevice::Append))
        journal.write(journalLine(path) + '\n');
}

// Reads the journal and writes it back without this path, all under one lock, so that a line
// another thread adds meanwhile is not lost. The file itself goes with its last line.
void journalRemove(const QString& path)
{
    const std::lock_guard<std::mutex> lock(g_journalGuard);
    QFile journal(g_journal);
    if (g_journal.isEmpty() || !journal.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> lines = journal.readAll().split('\n');
    journal.close();
    lines.removeAll(QByteArray());
    lines.removeOne(journalLine(path));
    if (lines.isEmpty()) {
        QFile::remove(g_journal);
    } else if (journal.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        journal.write(lines.join('\n') + '\n');
    }
}

} // namespace

void UserFile::useJournal(const QString& journal)
{
    const std::lock_guard<std::mutex> lock(g_journalGuard);
    QFile earlier(journal);
    if (earlier.open(QIODevice::ReadOnly)) {
        // A file name may contain a line break, which the dot would not match without this option.
        static const QRegularExpression temporary(QRegularExpression::anchoredPattern(QStringLiteral(".+\\.[0-9a-f]{8}\\.tmp")),
                                                  QRegularExpression::DotMatchesEverythingOption);
        for (const QByteArray& line : earlier.readAll().split('\n')) {
            const QFileInfo left(QFile::decodeName(QByteArray::fromPercentEncoding(line)));
            if (line.isEmpty() || !left.isAbsolute() || !temporary.match(left.fileName()).hasMatch())
                continue;
            removeMatching(left.absoluteDir(), QRegularExpression(QRegularExpression::anchoredPattern(
                                                   QStringLiteral("%1(\\.[A-Za-z0-9]+)?").arg(QRegularExpression::escape(left.fileName())))));
        }
        earlier.close();
        QFile::remove(journal);
    }
    g_journal = journal;
}

int UserFile::createNew(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

UserFile::UserFile(const QString& target) : m_target(QFileInfo(target).absoluteFilePath())
{
    removeLeftovers(QFileInfo(m_target));
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path =
            m_target + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // In the journal before it exists, so that no kill leaves it unnamed there.
        journalAdd(path);
        const int fd = createNew(path);
        if (fd >= 0) {
            m_path = path;
            m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
            return;
        }
        // journalRemove() works on files itself and may change errno, which the test and the
        // message below still need.
        const int error = errno;
        journalRemove(path);
        errno = error;
        // Only a name already taken is worth another random one; any other error would meet the
        // next name too.
        if (errno != EEXIST) {
            m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
    }
    m_error = QStringLiteral("No temporary file could be created beside %1.").arg(m_target);
}

UserFile::~UserFile()
{
    m_file.close();
    if (!m_committed && !m_path.isEmpty()) {
        QFile::remove(m_path);
        journalRemove(m_path);
    }
}

bool UserFile::commit()
{
    if (m_path.isEmpty() || m_committed)
        return false;
    // Buffered bytes that cannot be written show up here; close() returns nothing that would tell.
    if (m_file.isOpen() && !m_file.flush()) {
        m_error = m_file.errorString();
        return false;
    }
    m_file.close();
    if (!DurableFile::replace(m_path, m_target)) {
        m_error = QStringLiteral("%1 could not be put in the place of %2.").arg(m_path, m_target);
        return false;
    }
    m_committed = true;
    // Dropped only after the rename: a kill between the two leaves a line that names no file,
    // rather than a file that no line names.
    journalRemove(m_path);
    return true;
}

bool UserFile::write(const QString& target, const QByteArray& bytes)
{
    UserFile file(target);
    // A short write or a failed commit ends the chain, and the destructor of file then removes the
    // temporary file.
    return file.isOpen() && file.file().write(bytes) == bytes.size() && file.commit();
}

} // namespace platform
