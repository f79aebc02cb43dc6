#include "platform/UserFile.h"

#include "platform/DurableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Temporary files of earlier writes of target that were killed half-way: ours and the one a
// writer of its own (the zip library) makes beside it ("….tmp.XXXXXX").
void removeLeftovers(const QFileInfo& target)
{
    const QRegularExpression leftover(
        QStringLiteral("^%1\\.[0-9a-f]{8}\\.tmp(\\.[A-Za-z0-9]+)?$").arg(QRegularExpression::escape(target.fileName())));
    const QDir folder = target.absoluteDir();
    for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (leftover.match(f.fileName()).hasMatch())
            QFile::remove(f.absoluteFilePath());
}

} // namespace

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
        const int fd = createNew(path);
        if (fd >= 0) {
            m_path = path;
            m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
            return;
        }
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
    if (!m_committed && !m_path.isEmpty())
        QFile::remove(m_path);
}

bool UserFile::commit()
{
    if (m_path.isEmpty() || m_committed)
        return false;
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
    return true;
}

bool UserFile::write(const QString& target, const QByteArray& bytes)
{
    UserFile file(target);
    return file.isOpen() && file.file().write(bytes) == bytes.size() && file.commit();
}

} // namespace platform
