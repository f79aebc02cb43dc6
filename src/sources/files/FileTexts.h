#pragma once

#include "sources/ConnectionString.h"
#include "sources/ProviderPlan.h"

#include <optional>

namespace sources::files {

// The files a Jet or ACE connection text names: a folder of text files ("Extended Properties=text;..."), an
// Excel 97-2003 or 2007 workbook ("Excel 8.0", "Excel 12.0 Xml", or the file's ending), whose tables the readers
// of this folder read and the SQLite provider serves from memory.
class FileTexts {
public:
    // The plan of the files the text names; none for a text without a format, which names an Access database.
    // Throws OleDbError: ProviderNotFound for SharePoint lists and binary workbooks, ProviderFailure for a text
    // without a file or with an unknown format.
    static std::optional<ProviderPlan> plan(const ConnectionString& text);
};

} // namespace sources::files
