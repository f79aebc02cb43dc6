#pragma once

#include "platform/oledb/TableLoader.h"

namespace platform::oledb {

// Reads every sheet of an Excel 97-2003 workbook (.xls) as one table named like the sheet
// followed by "$".
class XlsReader {
public:
    static QList<SheetTable> read(const QString& path, bool header);
};

} // namespace platform::oledb
