#pragma once

#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/UpdatableRecordset.h"

#include <QList>
#include <QString>

#include <memory>

// The connection to the repository of the open package and the command layer over it (a long read runs on a
// connection of its own, off the window's thread). Failures are reported to clsErro here; callers see no recordset
// (or an error for the updatable recordset's second attempt and for ObterUltimoID).
namespace modADO {

using Valores = QList<platform::Variant>;

// The connection to Temp/Repository.dat; none while no package is open or during a save.
inline std::shared_ptr<platform::ado::Connection> Conexao;
// "Data Source=" and the database file; set by whoever opens the connection next.
inline QString StringConexao;
// Longest run of one statement on Conexao in milliseconds, its command time-out: a statement still
// running then is stopped and fails like any other, so no repository can hold the program.
inline int TempoLimiteComando = 30000;

// The connection text of the working copy in the program's Temp folder.
QString StringConexaoTemp();

// Opens Conexao on the file of StringConexao. The triggers of the template run there as the
// connection's own; none stored in the file runs.
void Abre_Conexao_ADO();
void Fecha_Conexao_ADO();
bool ConexaoAberta();

// Runs one statement with its values; none after a reported failure.
platform::ado::RecordsetPtr ExecutaComando(const QString& sql, const Valores& valores = {});
// ExecutaComando for a read that may take long (every name of thousands of dashboards, each read whole to be cut):
// it runs on a connection of its own to the same file, off the window's thread, while the window keeps painting and
// takes no input, and sees what Conexao committed. Inside a transaction of Conexao it runs there, to see its changes.
platform::ado::RecordsetPtr LeituraForaDaJanela(const QString& sql, const Valores& valores = {});
// Opens an updatable recordset of a SELECT with its values; a first failure is reported and the
// work tried once more, a second failure is thrown to the caller.
std::shared_ptr<platform::ado::UpdatableRecordset> ExecutaComandoRS(const QString& sql, const Valores& valores = {});
// Key of the last insert on Conexao; throws when it cannot be read.
qint32 ObterUltimoID();
qint16 TipoParametro(const platform::Variant& valor);

// The write-result rule of the entity classes: clears clsErro.UltimoErro, runs the statement
// and returns True unless a refusal (or a reconnection) was recorded meanwhile.
bool ExecutaGravacao(const QString& sql, const Valores& valores);

} // namespace modADO
