#pragma once

#include "sources/files/TableLoader.h"

#include <QByteArray>
#include <QHash>

namespace sources::files {

// Reads every sheet of an Excel 2007 workbook (.xlsx) as one table named like the sheet followed
// by "$": numbers, texts, booleans, and numbers shown in a date format as dates.
class XlsxReader {
public:
    static QList<SheetTable> read(const QString& path, bool header);

    // The same from the workbook's parts, keyed by their path in the archive (for parsing tests).
    static QList<SheetTable> readParts(const QHash<QString, QByteArray>& parts, bool header);

    // Largest part the reader unpacks, and largest sum of the parts; a bigger workbook is refused.
    static constexpr qint64 MaxPartSize = 256LL * 1024 * 1024;
    static constexpr qint64 MaxTotalSize = 1024LL * 1024 * 1024;
};

} // namespace sources::files
