#pragma once

#include "sources/ConnectionForm.h"
#include "sources/ConnectionString.h"
#include "sources/DriverWords.h"
#include "sources/ProviderPlan.h"

#include <QList>

namespace sources::postgresql {

// The connection texts of PostgreSQL servers, both ways: the Qt driver's ("Provider=QPSQL;Server=...") and, handed
// over by the ODBC provider, those of PostgreSQL's ODBC driver ("Servername=...;UID=..."), read into the provider's
// plan with the server, its login and libpq's SSL mode; the wizard's form of them, and the text written from the
// form.
class PgTexts {
public:
    static constexpr const char* Name = "postgresql";

    // Whether a text's provider (its Provider=, trimmed, in lower case) is read here.
    static bool reads(const QString& provider);
    // Throws OleDbError for a text this program does not send (StoredLogins), a port or an SSL mode that is none.
    static ProviderPlan plan(const ConnectionString& text, const QString& packageFolder);

    // Its ODBC drivers, whose texts and data sources the ODBC provider hands over to this provider.
    static DriverWords odbcDrivers();

    static QList<ConnectionForm::Kind> formKinds();
    static bool readForm(const ConnectionString& text, ConnectionForm& form);
    // text: the text being edited, when it is of the form's kind; empty for a new one.
    static QString writeForm(const ConnectionForm& form, ConnectionString text);
};

} // namespace sources::postgresql
