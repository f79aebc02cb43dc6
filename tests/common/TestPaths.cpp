#include "common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Found at run time from where the test binary lies, <build>/tests/<binary>, and from <build>/CMakeCache.txt,
// which names the source tree: a path compiled into the tests would make every object differ between clones.

namespace testing_support {

namespace {

QString buildRoot()
{
    // /proc/self/exe works before QCoreApplication exists (for namespace-scope constants of the tests).
    const QFileInfo binary(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    return QDir::cleanPath(binary.absolutePath() + QStringLiteral("/.."));
}

QString sourceRoot()
{
    QFile cache(QDir(buildRoot()).filePath(QStringLiteral("CMakeCache.txt")));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()));
    }
    return QString();
}

} // namespace

QString sourcePath(const QString& relative)
{
    static const QString root = sourceRoot();
    return QDir::cleanPath(root + QLatin1Char('/') + relative);
}

QString buildPath(const QString& relative)
{
    static const QString root = buildRoot();
    return QDir::cleanPath(root + QLatin1Char('/') + relative);
}

QString installedProgramFolder()
{
    // A check of an installation elsewhere names it (tests/shell/installed_xvfb.sh).
    const QString named = qEnvironmentVariable("LUMETRA_INSTALLED_FOLDER");
    return named.isEmpty() ? buildPath(QStringLiteral("dist")) : QDir::cleanPath(named);
}

} // namespace testing_support
