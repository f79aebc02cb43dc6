#pragma once

#include "platform/RuntimeError.h"
#include "sources/Connection.h"

#include <QString>
#include <QStringList>

#include <lumetra/Texto.h>

#include <functional>

// What the designer's statement tab asks of a data source, on the designer's own connection:
// which tables to list, the SELECT of a whole table, the statement test and the result columns
// sorted into dimensions and measures. Failures are platform::RuntimeError (OleDbError numbers).
class ConsultaOrigem {
public:
    // Seconds the listings and the test wait for the connection and for the statement.
    static constexpr int Espera = 30;

    // What the window does while a read of Save, Test or a variable load waits for its source: called every few
    // milliseconds on the window's thread (its events, its progress text), it gives true once the user cancelled. The
    // read is then stopped on its server, its connection shut when the server has not ended it within
    // ParadaMilissegundos, and it throws; the caller knows it cancelled. Empty: the window only paints.
    using Aguardar = std::function<bool()>;
    static constexpr int ParadaMilissegundos = 1000;

    // False for system tables and views, Access's own tables, names beginning "MSys" and sheet
    // names ending "$" (exact comparisons), and for an entry without a name or a type.
    static bool TabelaListavel(const sources::TableEntry& tabela);

    // The statement of every column of the table, one column a line (lines end in a carriage
    // return alone), names quoted for the source. When the source refuses the quoted form, a name
    // of letters, digits and "_" alone is tried once more unquoted. Opens the connection with the
    // text first.
    static QString MontarSelect(sources::Connection& conexao, const QString& textoConexao,
                                const QString& tabela);
    // The text for quoted or bare names, without touching a source.
    static QString TextoSelect(const QStringList& colunas, const QString& tabela,
                               const std::function<QString(const QString&)>& citar);

    // Runs the statement without its ";" for one row, after the cube build's own check of it (one statement that
    // can stand in parentheses); throws on failure. Like the column listing, it reads through Ler.
    static void Testar(sources::Connection& conexao, const QString& textoConexao, const QString& instrucao,
                       const Aguardar& aguardar = {});

    // True for the result types that give a dimension: dates, times and timestamps, booleans and the
    // variable and fixed single-byte and wide texts that are not fixed wide (adWChar gives a measure).
    static bool EhDimensao(int tipo);

    struct Campos {
        QStringList dimensoes;
        QStringList medidas;
    };
    // The statement's result columns (names that are not empty) in their order, sorted by type, from
    // one row at most, read as Testar reads.
    static Campos ListarCampos(sources::Connection& conexao, const QString& textoConexao,
                               const QString& instrucao, const Aguardar& aguardar = {});

    // The result columns of the statement as the cube build reads them (pivot::CubeFetcher::columns): the
    // statement wrapped as the build wraps it, run for no row, so that it costs its start-up alone. Read as
    // Testar reads; throws on failure.
    static QStringList ColunasDaInstrucao(sources::Connection& conexao, const QString& textoConexao,
                                          const QString& instrucao, const Aguardar& aguardar = {});
    // Runs `leitura` on a thread of its own, with a connection of its own opened with the text and the times of
    // `conexao` (which is closed first: a connection belongs to the thread that opened it), while this thread keeps
    // the window going through `aguardar`; rethrows here what the read threw. Testar, the listings and a variable
    // load read through it.
    static void Ler(sources::Connection& conexao, const QString& textoConexao,
                    const std::function<void(sources::Connection&)>& leitura, const Aguardar& aguardar = {});
    // A read that a window waits for with its progress text and its Cancel: `leitura` is given the Aguardar to read
    // with, which runs every event of the window (the user's too, for Cancel), hands `mostrar` the progress text
    // (text 249 and the seconds so far) and stops the read once `cancelado` gives true. False then, whatever the read
    // threw meanwhile; a failure of the read comes here otherwise.
    static bool AguardarLeitura(const std::function<void(const Aguardar&)>& leitura,
                                const std::function<void(const QString&)>& mostrar, const std::function<bool()>& cancelado);

    // The test of a statement the user typed, as the editors run it: `executar` runs it unless it is empty or
    // no SELECT. Gives the text that tells the outcome: InstrucaoSQLExecutadaCorretamente it ran;
    // InformeInstrucaoSQL empty; SomenteConsultasSelecao no selection query (seen here or by the source);
    // TesteVerifiqueInstrucaoSQL a fault of the statement; TesteVerifiqueConexaoEInstrucaoSQL any other failure
    // (the connection). `motivo`, when given, gets the description of the failure `executar` threw (the reason
    // a build would give), empty when it threw none.
    static Texto TestarInstrucao(const QString& instrucao, const std::function<void(const QString&)>& executar,
                                 QString* motivo = nullptr);
    // A message with the reason the source gave: the text, then "Descrição do erro:" and the reason, each after two
    // carriage returns; the text alone without a reason. The build's failures and the statement test say it alike.
    static QString ComMotivo(const QString& texto, const QString& motivo);

    // True for a failure of the statement itself rather than of the connection.
    static bool ErroDaInstrucao(const platform::RuntimeError& erro);
    // True when the source said the statement is no selection query (it returns no rows or changes data).
    static bool NaoEhConsulta(const platform::RuntimeError& erro);
};
