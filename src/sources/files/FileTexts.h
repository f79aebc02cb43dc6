#pragma once

#include "sources/ConnectionForm.h"
#include "sources/ConnectionString.h"
#include "sources/ProviderPlan.h"
#include "sources/files/TableLoader.h"

#include <QList>

namespace sources::files {

// The Jet and ACE connection texts, both ways: a folder of text files ("Extended Properties=text;..."), an Excel
// 97-2003 or 2007 workbook ("Excel 8.0", "Excel 12.0 Xml", or the file's ending), whose tables the readers of this
// folder read and the SQLite provider serves from memory, and an Access database (a text without a format), which
// is handed over to the ODBC provider; the wizard's forms of them, and the texts written from the forms.
class FileTexts {
public:
    static constexpr const char* Name = "files";

    // Whether a text's provider (its Provider=, trimmed, in lower case) is read here.
    static bool reads(const QString& provider);
    // The plan of the file or folder a text names, by its full path (a relative path read against packageFolder).
    // Throws OleDbError: ProviderNotFound for SharePoint lists and binary workbooks, ProviderFailure for a text
    // without a file or with an unknown format.
    static ProviderPlan plan(const ConnectionString& text, const QString& packageFolder);
    // The tables of the file or folder of a plan, read by the reader of its format. Throws OleDbError.
    static QList<SheetTable> tables(const ProviderPlan& plan);

    static QList<ConnectionForm::Kind> formKinds();
    // False for a text of no kind of the wizard (a SharePoint list, an unknown format).
    static bool readForm(const ConnectionString& text, ConnectionForm& form);
    // text: the text being edited, when it is of the form's kind; empty for a new one.
    static QString writeForm(const ConnectionForm& form, ConnectionString text);
};

} // namespace sources::files
