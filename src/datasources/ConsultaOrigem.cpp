#include "datasources/ConsultaOrigem.h"

#include "core/modSistema.h"
#include "pivot/CubeFetcher.h"
#include "platform/BackgroundWork.h"
#include "sources/OleDbError.h"
#include "sources/Recordset.h"
#include "ui/modGeral.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>

using sources::Connection;
using sources::OleDbError;

namespace {

// Opens the connection afresh on the box's text, for one row at most.
std::unique_ptr<sources::Recordset> executar(Connection& conexao, const QString& textoConexao,
                                                     const QString& instrucao)
{
    conexao.close();
    conexao.open(textoConexao);
    return conexao.execute(instrucao, 1);
}

// Runs a read on a thread of its own while this thread keeps handling the window's paint and timer
// events (user input waits), and hands back its result or rethrows its failure here. The read opens a
// connection of its own, with the times of the designer's, which is closed first: a connection belongs
// to the thread that opened it.
template <typename Resultado>
Resultado semTravarJanela(Connection& conexao, const QString& textoConexao,
                          const std::function<Resultado(Connection&)>& leitura)
{
    conexao.close();
    const int esperaConexao = conexao.connectionTimeout();
    const int esperaInstrucao = conexao.commandTimeout();
    const QString pastaPacote = conexao.packageFolder();
    std::optional<Resultado> resultado;
    platform::BackgroundWork::run(
        [&] {
            Connection propria;
            propria.setConnectionTimeout(esperaConexao);
            propria.setCommandTimeout(esperaInstrucao);
            propria.setPackageFolder(pastaPacote);
            propria.open(textoConexao);
            resultado = leitura(propria);
        },
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    return std::move(*resultado);
}

QStringList nomesDe(const sources::Recordset& rs)
{
    QStringList nomes;
    for (const sources::Field& f : rs.fields()) {
        if (!f.name.isEmpty())
            nomes << f.name;
    }
    return nomes;
}

} // namespace

bool ConsultaOrigem::TabelaListavel(const sources::TableEntry& tabela)
{
    if (tabela.name.isNull() || tabela.type.isNull())
        return false;
    if (tabela.type == QLatin1String("SYSTEM TABLE") || tabela.type == QLatin1String("SYSTEM VIEW")
        || tabela.type == QLatin1String("ACCESS TABLE"))
        return false;
    return !tabela.name.startsWith(QLatin1String("MSys")) && !tabela.name.endsWith(QLatin1Char('$'));
}

QString ConsultaOrigem::TextoSelect(const QStringList& colunas, const QString& tabela,
                                    const std::function<QString(const QString&)>& citar)
{
    const QChar cr(13);
    QString texto;
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        texto += (i == 0 ? QStringLiteral("SELECT ") : QString(7, QLatin1Char(' '))) + citar(colunas.at(i));
        texto += i + 1 < colunas.size() ? QStringLiteral(", ") + cr : QStringLiteral(" ");
    }
    return texto + cr + QStringLiteral("  FROM ") + citar(tabela);
}

QString ConsultaOrigem::MontarSelect(Connection& conexao, const QString& textoConexao, const QString& tabela)
{
    try {
        conexao.close();
        conexao.open(textoConexao);
        const auto citar = [&](const QString& nome) { return conexao.quoteName(nome); };
        auto rs = conexao.execute(QStringLiteral("SELECT * FROM ") + citar(tabela), 1);
        return TextoSelect(nomesDe(*rs), tabela, citar);
    } catch (const platform::RuntimeError&) {
        // A bare name is only tried when it cannot change what the statement says.
        static const QRegularExpression simples(QStringLiteral("^[A-Za-z0-9_]+$"));
        if (!simples.match(tabela).hasMatch())
            throw;
    }
    const auto nu = [](const QString& nome) { return nome; };
    auto rs = executar(conexao, textoConexao, QStringLiteral("SELECT * FROM ") + tabela);
    return TextoSelect(nomesDe(*rs), tabela, nu);
}

void ConsultaOrigem::Testar(Connection& conexao, const QString& textoConexao, const QString& instrucao)
{
    semTravarJanela<bool>(conexao, textoConexao, [&](Connection& propria) {
        const QString lida = modGeral::RemoverPontoVirgula(instrucao, propria);
        // The build's own reading of the statement first, so that what it would refuse is refused here in its words.
        propria.checkNestable(lida);
        propria.execute(lida, 1);
        return true;
    });
}

bool ConsultaOrigem::EhDimensao(int tipo)
{
    switch (tipo) {
    case 7:    // adDate
    case 11:   // adBoolean
    case 129:  // adChar
    case 133:  // adDBDate
    case 134:  // adDBTime
    case 135:  // adDBTimeStamp
    case 200:  // adVarChar
    case 201:  // adLongVarChar
    case 202:  // adVarWChar
    case 203:  // adLongVarWChar
        return true;
    default:
        return false;
    }
}

ConsultaOrigem::Campos ConsultaOrigem::ListarCampos(Connection& conexao, const QString& textoConexao,
                                                    const QString& instrucao)
{
    return semTravarJanela<Campos>(conexao, textoConexao, [&](Connection& propria) {
        auto rs = propria.execute(modGeral::RemoverPontoVirgula(instrucao, propria), 1);
        Campos campos;
        for (const sources::Field& f : rs->fields()) {
            if (f.name.isEmpty())
                continue;
            (EhDimensao(f.type) ? campos.dimensoes : campos.medidas) << f.name;
        }
        return campos;
    });
}

QStringList ConsultaOrigem::ColunasDaInstrucao(Connection& conexao, const QString& textoConexao, const QString& instrucao)
{
    return semTravarJanela<QStringList>(conexao, textoConexao, [&](Connection& propria) {
        return pivot::CubeFetcher::columns(propria, instrucao);
    });
}

Texto ConsultaOrigem::TestarInstrucao(const QString& instrucao, const std::function<void(const QString&)>& executar,
                                      QString* motivo)
{
    if (motivo)
        motivo->clear();
    if (instrucao.trimmed().isEmpty())
        return Texto::InformeInstrucaoSQL;
    if (!modGeral::EhInstrucaoSelect(instrucao))
        return Texto::SomenteConsultasSelecao;
    try {
        executar(instrucao);
    } catch (const platform::RuntimeError& e) {
        if (motivo)
            *motivo = e.description();
        return NaoEhConsulta(e)       ? Texto::SomenteConsultasSelecao
               : ErroDaInstrucao(e) ? Texto::TesteVerifiqueInstrucaoSQL
                                    : Texto::TesteVerifiqueConexaoEInstrucaoSQL;
    }
    return Texto::InstrucaoSQLExecutadaCorretamente;
}

QString ConsultaOrigem::ComMotivo(const QString& texto, const QString& motivo)
{
    if (motivo.isEmpty())
        return texto;
    return texto + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::RotuloDescricaoDoErro) + QStringLiteral("\r\r") + motivo;
}

bool ConsultaOrigem::ErroDaInstrucao(const platform::RuntimeError& erro)
{
    return erro.number() == OleDbError::ParameterMissing || erro.number() == OleDbError::ErrorsInCommand
        || erro.number() == OleDbError::NotAQuery;
}

bool ConsultaOrigem::NaoEhConsulta(const platform::RuntimeError& erro)
{
    return erro.number() == OleDbError::NotAQuery;
}
