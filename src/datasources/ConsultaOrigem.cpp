/*
 * Runs the designer's questions to a data source and turns their failures into texts a window can
 * show. Most reads go through Ler, which gives each one a private connection on a background
 * thread while the calling thread polls a wait callback; a Parada shared by the two carries the
 * cancellation across. MontarSelect differs: it works directly on the caller's connection and
 * blocks the calling thread. AguardarLeitura and TestarInstrucao receive the read as a callback,
 * so they wrap it without knowing how it connects.
 */
#include "datasources/ConsultaOrigem.h"

#include "core/modSistema.h"
#include "pivot/CubeFetcher.h"
#include "platform/BackgroundWork.h"
#include "sources/ConnectionInterrupt.h"
#include "sources/OleDbError.h"
#include "sources/Recordset.h"
#include "ui/modGeral.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>

#include <mutex>
#include <optional>

using sources::Connection;
using sources::OleDbError;

namespace {

// Opens the connection afresh on the box's text, for one row at most.
std::unique_ptr<sources::Recordset> executar(Connection& conexao, const QString& textoConexao,
                                                     const QString& instrucao)
{
    // Used for the second attempt of MontarSelect, where the connection may still be open from the
    // first.
    conexao.close();
    conexao.open(textoConexao);
    return conexao.execute(instrucao, 1);
}

// The stop of a read on its own thread, asked from the window's thread: the read publishes its connection's
// interrupter before it connects, and a stop asked before finds it at once.
class Parada {
public:
    void publicar(const std::shared_ptr<sources::ConnectionInterrupt>& alvo)
    {
        // The request flag and the target change under one mutex, so whichever of publicar and
        // pedir comes second sees the other's work and interrupts. Neither order loses a
        // cancellation.
        const std::lock_guard trava(m_trava);
        m_alvo = alvo;
        if (m_pedida)
            m_alvo->interrupt();
    }
    void pedir()
    {
        const std::lock_guard trava(m_trava);
        // Ler calls this on every round for as long as the wait callback gives true. Without the
        // early return m_desde would restart each time and the limit in cortarSeDemorar would not
        // be reached.
        if (m_pedida)
            return;
        m_pedida = true;
        m_desde.start();
        if (m_alvo)
            m_alvo->interrupt();
    }
    // A server that has not ended the statement in time has its connection shut.
    void cortarSeDemorar()
    {
        const std::lock_guard trava(m_trava);
        // The timer is read only once m_pedida is set, because it has not been started before
        // that. A stop asked at 0 ms severs on the first round after more than 1000 ms, and
        // m_cortada keeps later rounds from doing it again.
        if (m_pedida && !m_cortada && m_alvo && m_desde.hasExpired(ConsultaOrigem::ParadaMilissegundos)) {
            m_cortada = true;
            m_alvo->sever();
        }
    }

private:
    std::mutex m_trava;
    std::shared_ptr<sources::ConnectionInterrupt> m_alvo;
    bool m_pedida = false;
    bool m_cortada = false;
    QElapsedTimer m_desde;
};

// A read Ler runs, giving its result.
template <typename Resultado>
Resultado lerComResultado(Connection& conexao, const QString& textoConexao,
                          const std::function<Resultado(Connection&)>& leitura, const ConsultaOrigem::Aguardar& aguardar)
{
    std::optional<Resultado> resultado;
    ConsultaOrigem::Ler(conexao, textoConexao, [&](Connection& propria) { resultado = leitura(propria); }, aguardar);
    // Ler rethrows what the read threw, so this point is reached only after the lambda has filled
    // the optional.
    return std::move(*resultado);
}

QStringList nomesDe(const sources::Recordset& rs)
{
    QStringList nomes;
    for (const sources::Field& f : rs.fields()) {
        // A column without a name could not be written in the SELECT list.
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
    // Case matters: "MSysObjects" and "Plan1$" are left out, while "msysobjects" would be listed.
    return !tabela.name.startsWith(QLatin1String("MSys")) && !tabela.name.endsWith(QLatin1Char('$'));
}

QString ConsultaOrigem::TextoSelect(const QStringList& colunas, const QString& tabela,
                                    const std::function<QString(const QString&)>& citar)
{
    // Columns a and b of table t, with bare names, give "SELECT a, ", then "b " after seven
    // spaces, then "  FROM t", separated by carriage returns. The seven spaces are the width of
    // "SELECT ", which lines the columns up.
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
    // The whole attempt is covered, connecting included, so a failed connection also leads to the
    // second try when the name is simple.
    try {
        conexao.close();
        conexao.open(textoConexao);
        const auto citar = [&](const QString& nome) { return conexao.quoteName(nome); };
        auto rs = conexao.execute(QStringLiteral("SELECT * FROM ") + citar(tabela), 1);
        return TextoSelect(nomesDe(*rs), tabela, citar);
    } catch (const platform::RuntimeError&) {
        // A bare name is only tried when it cannot change what the statement says.
        static const QRegularExpression simples(QStringLiteral("^[A-Za-z0-9_]+$"));
        // "Vendas_2" goes on to the bare attempt; "Vendas 2" or "a;b" rethrows the first error. A
        // failure of the second attempt reaches the caller unchanged.
        if (!simples.match(tabela).hasMatch())
            throw;
    }
    // The final text is built with bare names too, matching the form the source has just accepted.
    const auto nu = [](const QString& nome) { return nome; };
    auto rs = executar(conexao, textoConexao, QStringLiteral("SELECT * FROM ") + tabela);
    return TextoSelect(nomesDe(*rs), tabela, nu);
}

void ConsultaOrigem::Ler(Connection& conexao, const QString& textoConexao, const std::function<void(Connection&)>& leitura,
                         const Aguardar& aguardar)
{
    conexao.close();
    // Copied here, on the calling thread, so that the worker touches only its own connection.
    const int esperaConexao = conexao.connectionTimeout();
    const int esperaInstrucao = conexao.commandTimeout();
    const QString pastaPacote = conexao.packageFolder();
    Parada parada;
    platform::BackgroundWork::run(
        [&] {
            Connection propria;
            propria.setConnectionTimeout(esperaConexao);
            propria.setCommandTimeout(esperaInstrucao);
            propria.setPackageFolder(pastaPacote);
            parada.publicar(propria.interrupter());
            propria.open(textoConexao);
            leitura(propria);
        },
        [&] {
            // Without a callback the comma expression paints the window, ignores user input and
            // yields false, so such a read cannot be cancelled.
            if (aguardar ? aguardar() : (QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents), false))
                parada.pedir();
            // Runs on every round, not just when the stop is asked, because the time allowed to
            // the server passes between rounds.
            parada.cortarSeDemorar();
        });
}

bool ConsultaOrigem::AguardarLeitura(const std::function<void(const Aguardar&)>& leitura,
                                     const std::function<void(const QString&)>& mostrar, const std::function<bool()>& cancelado)
{
    QElapsedTimer desde;
    desde.start();
    bool parou = false;
    const Aguardar aguardar = [&] {
        // Events run before cancelado is asked, so that a click on Cancel already counts in this
        // round.
        QCoreApplication::processEvents();
        // Once true, parou stays true even if cancelado later gives false, and the progress text
        // is no longer refreshed. The seconds are whole: 2750 ms shows as 2.
        parou = parou || cancelado();
        if (!parou)
            mostrar(modSistema::ObterTexto(Texto::ProcessandoAguarde) + QLatin1Char(' ') + QLocale().toString(desde.elapsed() / 1000)
                    + QStringLiteral(" s"));
        return parou;
    };
    mostrar(modSistema::ObterTexto(Texto::ProcessandoAguarde));
    try {
        leitura(aguardar);
    } catch (const platform::RuntimeError&) {
        // After a cancellation any RuntimeError is taken as its consequence and not reported.
        // cancelado is asked again for a request that came after the last round.
        if (parou || cancelado())
            return false;
        throw;
    }
    // A read that finished normally still counts as cancelled if the user asked for it in the
    // meantime.
    return !parou && !cancelado();
}

void ConsultaOrigem::Testar(Connection& conexao, const QString& textoConexao, const QString& instrucao, const Aguardar& aguardar)
{
    Ler(conexao, textoConexao, [&](Connection& propria) {
        // The same stripped text is checked and then executed. The stripping needs an open
        // connection, which is why it happens inside the read.
        const QString lida = modGeral::RemoverPontoVirgula(instrucao, propria);
        // The build's own reading of the statement first, so that what it would refuse is refused here in its words.
        propria.checkNestable(lida);
        // The rows are dropped; the test passes simply by not throwing.
        propria.execute(lida, 1);
    }, aguardar);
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
    // Whatever is not listed, numeric types included, becomes a measure in ListarCampos; 3
    // (adInteger) is one example.
    default:
        return false;
    }
}

ConsultaOrigem::Campos ConsultaOrigem::ListarCampos(Connection& conexao, const QString& textoConexao,
                                                    const QString& instrucao, const Aguardar& aguardar)
{
    return lerComResultado<Campos>(conexao, textoConexao, [&](Connection& propria) {
        // Only the names and types of the fields are used, so one row is enough.
        auto rs = propria.execute(modGeral::RemoverPontoVirgula(instrucao, propria), 1);
        Campos campos;
        for (const sources::Field& f : rs->fields()) {
            // Order is kept within each list but not between them: Cidade (202), Valor (5) and
            // Data (7) give the dimensions Cidade, Data and the measure Valor.
            if (f.name.isEmpty())
                continue;
            (EhDimensao(f.type) ? campos.dimensoes : campos.medidas) << f.name;
        }
        return campos;
    }, aguardar);
}

QStringList ConsultaOrigem::ColunasDaInstrucao(Connection& conexao, const QString& textoConexao, const QString& instrucao,
                                               const Aguardar& aguardar)
{
    return lerComResultado<QStringList>(conexao, textoConexao, [&](Connection& propria) {
        return pivot::CubeFetcher::columns(propria, instrucao);
    }, aguardar);
}

Texto ConsultaOrigem::TestarInstrucao(const QString& instrucao, const std::function<void(const QString&)>& executar,
                                      QString* motivo)
{
    // Cleared before any return, so that a string reused between tests does not keep an earlier
    // reason.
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
        // NaoEhConsulta has to be asked first, because ErroDaInstrucao is also true for NotAQuery
        // and would give the more general text.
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
