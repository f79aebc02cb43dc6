/*
 * Opens and closes the shared repository connection Conexao and runs SQL on it. Abre_Conexao_ADO
 * takes the file from StringConexao and must come before the command functions, which otherwise
 * end in the closed-connection error of conexaoOuErro. ExecutaComando and LeituraForaDaJanela
 * catch a database error, hand it to clsErro and return null; ExecutaGravacao then asks clsErro
 * whether the write was refused.
 */
#include "repository/modADO.h"

#include "platform/BackgroundWork.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/SqlValue.h"
#include "repository/EsquemaModelo.h"
#include "repository/clsErro.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

namespace modADO {

namespace {
const QString kDataSource = QStringLiteral("Data Source=");

// The template's triggers, on the tables the file has.
void criarGatilhos(platform::ado::Connection& c)
{
    for (const EsquemaModelo::Gatilho& g : EsquemaModelo::Gatilhos()) {
        // Creating a trigger on a missing table fails in SQLite, so a repository without the table
        // skips that trigger instead of failing to open.
        const auto tabela = c.execute(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"),
                                      {platform::Variant(g.tabela)});
        if (!tabela->isEOF())
            c.executeScript(g.instrucao);
    }
}

// Takes the first part that starts with the prefix in upper or lower case: "Mode=x; data
// source=C:/a.dat" gives "C:/a.dat". Without such a part the result is empty, which
// Abre_Conexao_ADO turns into an error.
QString caminhoDe(const QString& stringConexao)
{
    for (const QString& parte : stringConexao.split(QLatin1Char(';'))) {
        const QString p = parte.trimmed();
        if (p.startsWith(kDataSource, Qt::CaseInsensitive))
            return p.mid(kDataSource.size());
    }
    return QString();
}
} // namespace

QString StringConexaoTemp()
{
    return kDataSource + QDir(platform::ProgramFolder::filePath(QStringLiteral("Temp"))).filePath(QStringLiteral("Repository.dat"));
}

void Abre_Conexao_ADO()
{
    // Lets go of the former file first; this does nothing when no connection is set.
    Fecha_Conexao_ADO();
    Conexao = platform::ado::Connection::create();
    try {
        platform::ado::Connection::Options opcoes;
        opcoes.synchronousOff = true;
        // Copied here, so a changed TempoLimiteComando reaches Conexao at the next opening.
        opcoes.statementMilliseconds = TempoLimiteComando;
        const QString caminho = caminhoDe(StringConexao);
        if (caminho.isEmpty())
            throw platform::RuntimeError(platform::ado::ErrorNumbers::ConnectionLost,
                                         QStringLiteral("The connection text names no database file."),
                                         QStringLiteral("Abre_Conexao_ADO"));
        Conexao->open(caminho, opcoes);
        criarGatilhos(*Conexao);
    } catch (const platform::RuntimeError& e) {
        // Reported, not thrown. Conexao still points to its object after a failed open, so ask
        // ConexaoAberta, which also checks isOpen().
        clsErro::instance().Trata_Erro(e.number(), e.description(), QStringLiteral("Abre_Conexao_ADO"));
    }
}

void Fecha_Conexao_ADO()
{
    // Closed explicitly, since reset() alone drops just this one reference to a shared object.
    if (Conexao)
        Conexao->close();
    Conexao.reset();
}

bool ConexaoAberta()
{
    return Conexao && Conexao->isOpen();
}

namespace {
platform::ado::Connection& conexaoOuErro()
{
    // Tests the pointer alone; a connection that exists but is closed is handed on.
    if (!Conexao)
        throw platform::RuntimeError(platform::ado::ErrorNumbers::ConnectionClosed,
                                     QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context."),
                                     QStringLiteral("modADO"));
    return *Conexao;
}
} // namespace

platform::ado::RecordsetPtr ExecutaComando(const QString& sql, const Valores& valores)
{
    try {
        return conexaoOuErro().execute(sql, valores);
    } catch (const platform::RuntimeError& e) {
        clsErro::instance().Trata_Erro(e.number(), e.description(), QStringLiteral("ExecutaComando"));
        return nullptr;
    }
}

platform::ado::RecordsetPtr LeituraForaDaJanela(const QString& sql, const Valores& valores)
{
    try {
        platform::ado::Connection& conexao = conexaoOuErro();
        if (conexao.inTransaction())
            return conexao.execute(sql, valores);
        // Read on the calling thread, so the background work does not touch Conexao.
        const QString caminho = conexao.path();
        platform::ado::Connection::Options opcoes;
        opcoes.statementMilliseconds = TempoLimiteComando;
        platform::ado::RecordsetPtr rs;
        // The work captures rs, caminho and opcoes by reference, so it relies on run() returning
        // only when the work is over. Timers and queued signals can still run during the wait.
        platform::BackgroundWork::run(
            [&] {
                // A connection serves the thread that opened it alone.
                const auto leitura = platform::ado::Connection::create();
                leitura->open(caminho, opcoes);
                rs = leitura->execute(sql, valores);
            },
            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        return rs;
    } catch (const platform::RuntimeError& e) {
        clsErro::instance().Trata_Erro(e.number(), e.description(), QStringLiteral("LeituraForaDaJanela"));
        return nullptr;
    }
}

std::shared_ptr<platform::ado::UpdatableRecordset> ExecutaComandoRS(const QString& sql, const Valores& valores)
{
    try {
        return conexaoOuErro().openUpdatable(sql, valores);
    } catch (const platform::RuntimeError& e) {
        clsErro::instance().Trata_Erro(e.number(), e.description(), QStringLiteral("ExecutaComandoRS"));
    }
    // Asks for the connection again, so one replaced while the error was handled is used. Outside
    // the try, so its error leaves the function.
    return conexaoOuErro().openUpdatable(sql, valores);
}

qint32 ObterUltimoID()
{
    auto rs = ExecutaComando(QStringLiteral("SELECT @@identity"));
    // ExecutaComando has already reported the failure; throwing keeps a caller from storing 0 as a
    // key.
    if (!rs)
        throw platform::RuntimeError(platform::ado::ErrorNumbers::ConnectionClosed,
                                     QStringLiteral("The last inserted key could not be read."), QStringLiteral("ObterUltimoID"));
    const qint32 id = rs->field(0).value.toInt();
    rs->Close();
    return id;
}

qint16 TipoParametro(const platform::Variant& valor)
{
    return static_cast<qint16>(platform::ado::SqlValue::parameterType(valor));
}

bool ExecutaGravacao(const QString& sql, const Valores& valores)
{
    auto& erro = clsErro::instance();
    // A number left by an earlier statement would otherwise read as a refusal of this one.
    erro.setUltimoErro(0);
    const auto rs = ExecutaComando(sql, valores);
    if (erro.UltimoErro() != 0) {
        erro.setUltimoErro(0);
        return false;
    }
    // A failure that recorded no number still shows as a null recordset.
    return rs != nullptr;
}

} // namespace modADO
