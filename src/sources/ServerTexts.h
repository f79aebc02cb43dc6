#pragma once

#include "sources/ConnectionForm.h"
#include "sources/ConnectionString.h"
#include "sources/ProviderPlan.h"

namespace sources {

// What the texts of a database reached at a server by name have in common, for the providers of PostgreSQL and
// MariaDB: the keys that name the server, its port, database and login, as the Qt drivers' texts and the databases'
// ODBC drivers write them (Server or Servername, UID or User ID, ...), read into a plan and into the wizard's form
// and written back from the form.
class ServerTexts {
public:
    // The server, port, database and login of a text. Throws OleDbError for a port that is no port, and for a text
    // that would log in otherwise than over the network with its own login (StoredLogins::requireOwnLogin).
    static void read(const ConnectionString& text, ProviderPlan& plan);

    // The wizard's kind of a database at a server: its server, port, database, user and password.
    static ConnectionForm::Kind formKind(const char* id, const QString& name);
    // The form of a text of the kind.
    static bool readForm(const char* kind, const ConnectionString& text, ConnectionForm& form);
    // The text of a form: text when it is edited, with the form's values under the keys it already uses (a value
    // under the first key of its kind when the text has none), so that what the form does not show stays as it
    // was; a new text names provider.
    static QString writeForm(const ConnectionForm& form, ConnectionString text, const QString& provider);
};

} // namespace sources
