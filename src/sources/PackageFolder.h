#pragma once

#include <QString>

namespace sources {

// Where the files a package's sources name are read: a SQLite database, a folder of text files, a workbook, an
// Access database. A relative path is read against the folder of the package the source belongs to, never the
// working directory (a desktop launcher's is the user's home, where other programs keep their files at known
// relative paths).
class PackageFolder {
public:
    // The full path of the file or folder `path` names for a source of the package in `packageFolder`. Throws
    // OleDbError for a relative path when the package has no folder yet (a new package never saved).
    static QString pathOf(const QString& path, const QString& packageFolder);
};

} // namespace sources
