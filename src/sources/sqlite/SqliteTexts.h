#pragma once

#include "sources/ConnectionForm.h"
#include "sources/ConnectionString.h"
#include "sources/DriverWords.h"
#include "sources/ProviderPlan.h"

#include <QList>

namespace sources::sqlite {

// The connection texts of SQLite database files, both ways: the Qt driver's ("Provider=QSQLITE;Data Source=...")
// and, handed over by the ODBC provider, those of SQLite's ODBC driver ("Database=..."), read into the provider's
// plan with the file's full path; the wizard's form of them, and the text written from the form.
class SqliteTexts {
public:
    static constexpr const char* Name = "sqlite";

    // Whether a text's provider (its Provider=, trimmed, in lower case) is read here.
    static bool reads(const QString& provider);
    // A relative path is read against packageFolder (PackageFolder). Throws OleDbError.
    static ProviderPlan plan(const ConnectionString& text, const QString& packageFolder);

    // Its ODBC drivers, whose texts and data sources the ODBC provider hands over to this provider.
    static DriverWords odbcDrivers();

    static QList<ConnectionForm::Kind> formKinds();
    static bool readForm(const ConnectionString& text, ConnectionForm& form);
    // text: the text being edited, when it is of the form's kind; empty for a new one.
    static QString writeForm(const ConnectionForm& form, ConnectionString text);
};

} // namespace sources::sqlite
