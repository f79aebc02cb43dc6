#pragma once

#include "sources/files/TableLoader.h"

namespace sources::files {

// Reads every sheet of an Excel 97-2003 workbook (.xls) as one table named like the sheet
// followed by "$".
class XlsReader {
public:
    static QList<SheetTable> read(const QString& path, bool header);
};

} // namespace sources::files
