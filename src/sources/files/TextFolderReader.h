#pragma once

#include "sources/files/TableLoader.h"

namespace sources::files {

// Reads every *.csv and *.txt file of a folder as one table named like the file. Delimiter,
// character set, header row and decimal symbol come from the folder's schema.ini where it has a
// section for the file ("Format", "CharacterSet", "ColNameHeader", "DecimalSymbol"), else from the
// connection's defaults: format "Delimited" (a comma), "TabDelimited" or "Delimited(x)", and a
// character set, where an empty one reads UTF-8 and falls back to the Windows code page.
class TextFolderReader {
public:
    static QList<SheetTable> read(const QString& folder, bool header, const QString& format = QString(),
                                  const QString& characterSet = QString());

    // Largest text file read into a table; a bigger one is refused.
    static constexpr qint64 MaxFileSize = 1024LL * 1024 * 1024;

    // The rows of delimited text: quoted fields may hold the delimiter, quotes ("") and line breaks.
    // complete is false when the text ends inside a quoted field.
    static QList<QStringList> parse(const QString& text, QChar delimiter, bool* complete = nullptr);
};

} // namespace sources::files
