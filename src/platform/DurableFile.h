#pragma once

#include <QString>

namespace platform {

// The last step of an atomic save: a file written completely under a name of its own replaces the
// target so that a crash or a power loss leaves either the old file or the new one, never a part.
// The written file reaches the disk before the rename, and the rename before this returns.
class DurableFile {
public:
    // Flushes written to the disk, renames it over target and flushes target's folder. False, with
    // written left in place, when any step fails.
    static bool replace(const QString& written, const QString& target);
    // Flushes one file (or folder) to the disk.
    static bool sync(const QString& path);
};

} // namespace platform
