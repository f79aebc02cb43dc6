#pragma once

#include "sources/ConnectionForm.h"
#include "sources/ConnectionString.h"
#include "sources/DriverWords.h"
#include "sources/ProviderPlan.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace sources {

class Provider;
class Session;
struct SqlDialect;

// The one list of the databases, each by its provider's name, which is also the folder of src/sources that holds it
// (scripts/check_layers.py takes the providers' folders from the folders this registry joins): the provider that
// reads a connection text (by its Provider=), the one a text is handed over to or a plan names, the provider of a
// session, the SQL of its plans, the ODBC drivers handed over to it, what its client library would log in with, and
// the wizard's kinds of source. What a text means is its provider's: each reads its own texts into its plan and
// writes them from the wizard's form. A new database is a folder of its own below src/sources with its provider and
// its texts, and an entry in the table of ProviderRegistry.cpp; nothing else names it.
class ProviderRegistry {
public:
    // The plan of a connection text of any connection kind, made by the provider that reads it on this machine;
    // a file named by a relative path is read against packageFolder (PackageFolder), and refused without one.
    // Refuses, in a text of any provider, the keys that would have the driver manager read or write DSN files.
    // Throws OleDbError: ProviderNotFound for a provider this machine has not, ClassNotRegistered for an ODBC driver
    // that is not registered, ProviderFailure for a refused or unusable text.
    static ProviderPlan resolve(const ConnectionString& text, const QString& packageFolder = QString());

    // The provider of a plan for the session, not yet open. Throws OleDbError for files that cannot be read.
    static std::unique_ptr<Provider> create(const ProviderPlan& plan, Session& session);

    // Every SQL the providers describe, each once.
    static QList<const SqlDialect*> dialects();

    // The provider that reads the databases of an ODBC driver, by the file name of the library it registers, or by
    // its name (a data source's database name too); empty for a driver of no such database.
    static QString odbcLibraryProvider(const QString& library);
    static QString odbcDriverProvider(const QString& name);

    // The environment variables through which the providers' client libraries would log in with what a connection
    // text does not carry, and those that name the files they would read a login from (StoredLogins).
    static QList<QByteArray> loginVariables();
    static QList<QByteArray> loginFileVariables();

    // The kinds of source the connection wizard offers, in order, and one of them by its id.
    static QList<ConnectionForm::Kind> formKinds();
    static std::optional<ConnectionForm::Kind> formKind(const QString& id);
    // The wizard's form of a text; false when the text's provider has no kind for it, or there is no such provider.
    // Throws OleDbError for a text that is no connection text.
    static bool readForm(const ConnectionString& text, ConnectionForm& form);
    // The text of a form, written by the provider of its kind. original: the text being edited, the starting point
    // when it is of the form's kind, so that what the form does not show stays as it was.
    static QString writeForm(const ConnectionForm& form, const QString& original);
};

} // namespace sources
