#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// One line of an FTP folder listing (the reply to LIST), in the two layouts servers use: the Unix
// "ls -l" layout and the DOS layout of Windows servers. Servers differ in the columns before the
// size, so a Unix line is read from its date backwards and forwards.
class FtpListing {
public:
    enum class Kind { File, Folder, Link, Other };

    struct Entry {
        Kind kind = Kind::Other;
        QString name;        // as the server wrote it; a link's target is cut off
        qint64 size = -1;    // -1 when the line gives none (folders)
    };

    // The entry of one line without its line ending; nothing for lines that name no entry
    // ("total 12"), lines of neither layout and names that are not valid UTF-8.
    static std::optional<Entry> parseLine(const QByteArray& line);
};

} // namespace platform
