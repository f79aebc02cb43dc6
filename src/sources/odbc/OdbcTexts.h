#pragma once

#include "sources/ConnectionForm.h"
#include "sources/ConnectionString.h"
#include "sources/ProviderPlan.h"

#include <QList>
#include <QString>

namespace sources::odbc {

// The connection texts the driver manager serves, both ways: ODBC texts (Driver=... or DSN=...), and the OLE DB texts
// of the providers Linux reads through ODBC drivers (MSDASQL, SQL Server through FreeTDS, Oracle, and Access through
// mdbtools, whose Jet texts the files provider hands over); the wizard's forms of them, and the texts written from
// the forms. Only the keywords known to do nothing harmful pass, with values that every driver reads alike; a driver
// named by its file, a DSN file, an option that allows several statements or reads the user's option files are
// refused. A driver is recognised by the library it registers as well as by its name: a text naming the driver of a
// database with a provider of its own (those the registry's entries take: PostgreSQL, MariaDB/MySQL, SQLite), or a
// data source name whose driver is theirs, is handed over to that provider (by its name), so that its checks hold
// whatever the text names; the plan says whether the program knows the driver at all. A login stored with a
// data source goes only to the server and database the data source names, and that of a driver this program does
// not know only where the settings file allows stored logins (StoredLogins); a text that would lend it elsewhere is
// refused before anything connects. The file of a driver of files is read against the package's folder.
class OdbcTexts {
public:
    static constexpr const char* Name = "odbc";

    // Whether a text's provider (its Provider=, trimmed, in lower case) is read here: none (an ODBC text), QODBC,
    // MSDASQL, SQL Server's and Oracle's.
    static bool reads(const QString& provider);
    // Throws OleDbError: ProviderNotFound for a provider this machine has not, ClassNotRegistered for a driver that
    // is not registered, ProviderFailure for a refused text.
    static ProviderPlan plan(const ConnectionString& text, const QString& packageFolder);
    // Refuses the keys that make the driver manager read or write a DSN file, in a text of any provider.
    static void refuseDsnFiles(const ConnectionString& text);

    static QList<ConnectionForm::Kind> formKinds();
    // False for a text of no kind of the wizard (an ODBC text without an OLE DB provider).
    static bool readForm(const ConnectionString& text, ConnectionForm& form);
    // text: the text being edited, when it is of the form's kind; empty for a new one.
    static QString writeForm(const ConnectionForm& form, ConnectionString text);
};

} // namespace sources::odbc
