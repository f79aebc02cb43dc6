/*
 * Turns the path a source names into a cleaned full path, reading a relative one against the
 * package's folder and throwing when there is no absolute folder to read it against.
 */
#include "sources/PackageFolder.h"

#include "sources/OleDbError.h"

#include <QDir>

namespace sources {

QString PackageFolder::pathOf(const QString& path, const QString& packageFolder)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(packageFolder))
        throw OleDbError::refused(QStringLiteral("The file \"%1\" is named by a relative path, which is read against the "
                                                 "package's folder, and this package has no folder yet: save the "
                                                 "package, or name the file by its full path.")
                                      .arg(path));
    // In the folder "/srv/reports", "../data/a.csv" becomes "/srv/data/a.csv".
    return QDir::cleanPath(QDir(packageFolder).absoluteFilePath(path));
}

} // namespace sources
