#pragma once

#include <QString>

namespace platform {

// The MIME type the file command gives a file (`file --brief --dereference --mime-type`, which is how xdg-mime
// types a file on a desktop without its own helper), read through that command's library, libmagic, with its
// database and defaults. It reads further into a file than the desktop's MIME database (a web page's tags anywhere in
// its first 4 KiB make a text a web page), so it is the most eager typer a desktop may call.
class FileMagic {
public:
    // The type, or "" when the library or its database cannot be loaded or the file cannot be read.
    static QString mimeType(const QString& path);
};

} // namespace platform
