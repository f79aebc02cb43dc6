#pragma once

#include "sources/ConnectionString.h"
#include "sources/ProviderPlan.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace sources {

class Provider;
class Session;
struct SqlDialect;

// The one place that knows every provider: which one serves a connection text, the provider of a session, the SQL
// of each dialect, and what each client library would log in with. A new database gets a folder of its own below
// src/sources, a Backend and a Dialect, and a line in each function here.
class ProviderRegistry {
public:
    // Maps a connection text of any connection kind to the provider that serves it on this machine. A text
    // naming the ODBC driver of PostgreSQL, MariaDB/MySQL or SQLite is served by that database's own
    // provider, so that its checks hold whatever the text names. Refuses what a connection text from
    // elsewhere must not do: name a driver by its file, read or write DSN files, load code or read local
    // files through driver options, allow several statements.
    // Throws OleDbError: ProviderNotFound for a provider this machine has not, ClassNotRegistered
    // for an ODBC driver that is not registered, ProviderFailure for a refused or unusable text.
    static ProviderPlan resolve(const ConnectionString& text);
    // The same for a source of the package in packageFolder: a file or folder named by a relative path (a database,
    // a folder of text files, a workbook) is read against that folder (PackageFolder).
    static ProviderPlan resolve(const ConnectionString& text, const QString& packageFolder);

    // The provider of a plan for the session, not yet open. The files provider's readers read their file here,
    // before anything opens; the SQLite provider serves their tables. Throws OleDbError for a file that cannot be
    // read.
    static std::unique_ptr<Provider> create(const ProviderPlan& plan, Session& session);

    // The SQL of a dialect, as its provider describes it.
    static const SqlDialect& dialect(ProviderPlan::Dialect dialect);

    // The environment variables through which the providers' client libraries would log in with what a connection
    // text does not carry (StoredLogins::forgetOutsideLogins).
    static QList<QByteArray> loginVariables();
    // The environment variables that name the files from which a client library, whoever loads it, would read a
    // login (StoredLogins::forgetOutsideLogins points them at no file).
    static QList<QByteArray> loginFileVariables();
};

} // namespace sources
