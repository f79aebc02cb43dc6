/*
 * Builds a data source's cube file and words the messages around such a build. GerarCubo drives
 * it: the source's row is loaded into the shared clsFonte_Dados instance, configurar gives the
 * engine its connection and look, declararCampo adds the fields, and buscarTudo fetches the rows
 * before the save. The order counts, because configurar empties the field list that declararCampo
 * fills and sets defaults that a batch run then replaces. The text functions only compose strings
 * and touch no engine.
 */
#include "datasources/modCubo.h"

#include "datasources/ConsultaOrigem.h"
#include "datasources/modTextoConexao.h"
#include "pivot/PivotCube.h"
#include "platform/BackgroundWork.h"
#include "platform/RuntimeError.h"
#include "platform/VbCompat.h"
#include "core/ValorCampo.h"
#include "repository/AreaCampo.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsFonte_Dados.h"
#include "repository/clsFonte_Dados_Campos.h"
#include "core/modSistema.h"

#include <QDir>
#include <QScopeGuard>

#include <limits>

namespace modCubo {

namespace {

// Milliseconds between the engine's progress notices during a fetch, which come from its start: the window
// that shows them answers its user well within 200 ms (the batch refresh, which nobody watches, keeps 3000).
constexpr int IntervaloAvisos = 50;
// The engine's connection kind (DCConnectType) for a connection given as a connection text (DCConnect).
enum TipoConexaoCubo : qint32 { ConexaoPorTexto = 5 };
constexpr qint32 Branco = 0xFFFFFF;
constexpr qint32 AzulCampos = 0xA67A68;
constexpr qint32 AzulTitulos = 0xB97153;
constexpr qint32 CinzaGrade = 0xE0E0E0;
constexpr qint32 CinzaTotais = 0xEFEFEF;

// One field row as the builder reads it.
class LinhaCampo {
public:
    // Keeps a reference, not a copy: the recordset must outlive this object, which serves for the
    // row the recordset stands on.
    explicit LinhaCampo(const platform::ado::Recordset& linha) : m_linha(linha) {}

    QString texto(const char* coluna) const { return valor(coluna).toString(); }
    qint32 inteiro(const char* coluna) const { return platform::VbCompat::CLng(valor(coluna)); }
    // A 16-bit column: a stored value out of that range is not converted.
    qint32 curto(const char* coluna) const
    {
        const qint32 n = inteiro(coluna);
        // 32767 passes and 32768 throws, which ends GerarCubo before anything is fetched or saved.
        if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
            throw platform::RuntimeError(platform::RuntimeError::Overflow, QStringLiteral("Overflow"));
        return n;
    }
    bool logico(const char* coluna) const { return valor(coluna).toBool(); }

private:
    platform::Variant valor(const char* coluna) const
    {
        return modSistema::ValorCampo(m_linha.field(QLatin1String(coluna)));
    }

    const platform::ado::Recordset& m_linha;
};

// Italic is only ever switched on here: a font that is already italic stays so when italico is
// false.
void definirFonte(const QSharedPointer<pivot::PivotFont>& fonte, bool negrito, bool italico = false)
{
    fonte->setName(QStringLiteral("Segoe UI"));
    fonte->setBold(negrito);
    if (italico)
        fonte->setItalic(true);
    fonte->setSize(9);
}

void configurar(pivot::PivotCube& cubo, const clsFonte_Dados& fonte)
{
    cubo.setPassword(modSistema::SenhaCubo);
    cubo.setAutoDataRefresh(false);
    cubo.setNumericSettingB(0);
    // Drops fields left on an engine used before, which would otherwise stand beside the ones
    // declared next.
    cubo.Fields().Clear();
    cubo.setLoadProgressNotifyDelay(IntervaloAvisos);
    // Zero sets no time limit; GerarCubo puts the batch run's limit in its place afterwards.
    cubo.setDCQueryTimeOut(0);
    cubo.setDCConnectType(ConexaoPorTexto);
    // A text saved under another developer password leaves the engine without a connection: a
    // build that imports then fails at the fetch, one that does not still writes its file.
    cubo.setDCConnect(modTextoConexao::DecifrarTextoConexao(fonte.Texto_Conexao).value_or(QString()));
    cubo.setDCRecordSource(fonte.Instrucao_SQL);
    cubo.setSourceFolder(ArquivoPacote::PastaAtual());
    cubo.setBorderStyle(0);
    cubo.setColStyle(0);
    cubo.setRowStyle(0);
    cubo.setCursorStyle(0);
    cubo.setGridStyle(1);
    cubo.setBackColor(Branco);
    cubo.setCubeBackColor(Branco);
    cubo.setFieldsBackColor(AzulCampos);
    cubo.setFieldsForeColor(Branco);
    cubo.setHeadingsBackColor(AzulTitulos);
    cubo.setHeadingsForeColor(Branco);
    cubo.setGridColor(CinzaGrade);
    cubo.setTotalsBackColor(CinzaTotais);
    cubo.setFilteredFieldBackColor(AzulCampos);
    cubo.setFilteredFieldForeColor(Branco);
    definirFonte(cubo.Font(), false);
    definirFonte(cubo.TotalsFont(), true);
    definirFonte(cubo.FooterFont(), false);
    definirFonte(cubo.FieldFont(), false);
    definirFonte(cubo.HeadingsFont(), false);
    definirFonte(cubo.FilteredFieldFont(), true, true);
}

// The area decides which columns are read at all: a value out of range in a column that the
// field's area does not use raises no error.
void declararCampo(pivot::PivotCube& cubo, const LinhaCampo& linha)
{
    const int orientacao = static_cast<int>(AreaDoCodigo(linha.texto("Posicao")));
    // A hidden field is left out of the engine altogether, so its other columns are not even read.
    if (orientacao == pivot::Hidden)
        return;
    const pivot::Field campo = cubo.Fields().Add(linha.texto("Name_Formula"), linha.texto("Caption"), orientacao);
    campo.setVarName(linha.texto("VarName"));
    campo.setDataType(linha.curto("DataType"));
    if (orientacao == pivot::DataArea) {
        campo.setSortType(linha.inteiro("SortType"));
        campo.setAggregateFunc(linha.inteiro("AggregateFunc"));
        campo.setNumberFormat(linha.texto("NumberFormat"));
        campo.setDisplayAs(linha.inteiro("DisplayAs"));
        campo.setPosition(linha.curto("Ordem"));
        campo.setCalculated(linha.logico("Calculado"));
        return;
    }
    campo.setGroupFooterCaption(linha.texto("GroupFooterCaption"));
    campo.setRankStyle(linha.inteiro("RankStyle"));
    campo.setSortType(linha.inteiro("SortType"));
    campo.setPosition(linha.curto("Ordem"));
    if (orientacao != pivot::RowArea)
        return;
    // Type 0 means no total row. Otherwise the type and its expression are both set under the same
    // AgregarPor name, so that they describe one total.
    const qint32 tipoTotal = linha.inteiro("GroupFooterType");
    if (tipoTotal == 0)
        return;
    const QString agregarPor = linha.texto("AgregarPor");
    campo.setGroupFooterType(agregarPor, tipoTotal);
    campo.setGroupFooterExpression(agregarPor, linha.texto("GroupFooterExpression"));
}

// Fetches every row; false when a listener of LoadProgress stopped the fetch, so the cube holds part of them. This
// listener comes after the caller's, so it sees the cancel flag as they left it.
bool buscarTudo(pivot::PivotCube& cubo)
{
    // Latches: once a notice has seen the cancel flag set, a later notice with the flag clear does
    // not undo it.
    bool parada = false;
    const QMetaObject::Connection ouvinte =
        pivot::connectDirect(&cubo, &pivot::PivotCube::LoadProgress,
                             [&parada](qint32, pivot::CancelFlag* cancelar) { parada = parada || cancelar->Value; });
    // The listener writes to a local variable, so it must be gone before this function ends, also
    // when RefreshData throws; left connected, a later fetch on the same engine would write to a
    // dead variable.
    const auto desligar = qScopeGuard([&ouvinte] { QObject::disconnect(ouvinte); });
    cubo.RefreshData();
    return !parada;
}

} // namespace

QString CaminhoCubo(qint32 idFonteDados)
{
    return QDir(modSistema::PastaTemporaria()).filePath(QString::number(idFonteDados) + QStringLiteral(".cub"));
}

bool GerarCubo(qint32 idFonteDados, pivot::PivotCube& cubo, const std::function<void()>& ceder, const Lote* lote)
{
    clsFonte_Dados& fonte = clsFonte_Dados::instance();
    // Consultar takes no argument: the id set here tells it which row to load.
    fonte.ID_Fonte_Dados = idFonteDados;
    if (!fonte.Consultar())
        return false;
    const platform::ado::RecordsetPtr campos = clsFonte_Dados_Campos::instance().ListarPorID(idFonteDados);
    if (!campos)
        return false;
    configurar(cubo, fonte);
    // Must follow configurar, which sets the open package's folder and no time limit and would
    // overwrite these two.
    if (lote) {
        cubo.setSourceFolder(lote->pastaPacote);
        cubo.setDCQueryTimeOut(lote->limiteSegundos);
    }
    for (; !campos->isEOF(); campos->MoveNext())
        declararCampo(cubo, LinhaCampo(*campos));
    campos->Close();
    // Option 2 saves the file without data, 3 with the rows just fetched.
    int opcao = 2;
    if (fonte.Importar_Dados) {
        // A cancelled fetch still returns true, as false is kept for failed repository reads: the
        // caller learns of the cancel from its own listener.
        if (!buscarTudo(cubo))
            return true;
        opcao = 3;
    }
    const QString caminho = CaminhoCubo(idFonteDados);
    // The save uses caminho and opcao of this call by reference, so run must not return before the
    // save is over.
    if (ceder)
        platform::BackgroundWork::run([&] { cubo.Save(caminho, &opcao); }, ceder);
    else
        cubo.Save(caminho, &opcao);
    return true;
}

// textoConexao is the deciphered text, as configurar hands it to the engine; the stored cipher
// text would not match. Both comparisons are exact, so a change of case or spacing counts as
// another source.
bool ConstruidoCom(const pivot::PivotCube& cubo, const QString& instrucao, const QString& textoConexao)
{
    return cubo.DCRecordSource() == instrucao && cubo.DCConnect() == textoConexao;
}

qint32 SegundosDecorridos(const QDateTime& inicio, const QDateTime& fim)
{
    constexpr qint64 Dia = qint64(24) * 60 * 60 * 1000;
    qint64 ms = inicio.msecsTo(fim);
    // From 23:59:50 to 00:00:10 of the same date gives -86380000 ms; adding a day makes 20000, so
    // 20 s. The remainder of a negative number is negative or zero in C++, hence the second one,
    // which turns a full day back into 0.
    if (ms < 0)
        ms = (ms % Dia + Dia) % Dia;
    return qint32(platform::VbCompat::Round(double(ms) / 1000.0));
}

// Integer division drops the started second: 12999 ms shows as 12 s.
QString TextoEspera(qint64 milissegundos)
{
    return modSistema::ObterTexto(Texto::AguardandoPrimeiroRegistro) + QLatin1Char(' ') + QLocale().toString(milissegundos / 1000)
           + QStringLiteral(" s");
}

QString TextoNaoGerado(bool cuboAnterior)
{
    return modSistema::ObterTexto(Texto::FonteSalvaCuboNaoGerado) + QLatin1Char(' ')
           + modSistema::ObterTexto(cuboAnterior ? Texto::CuboAnteriorMantido : Texto::NenhumCuboGravado);
}

QString TextoCancelado(bool cuboAnterior)
{
    return modSistema::ObterTexto(Texto::ProcessamentoCancelado) + QStringLiteral("\r\r") + TextoNaoGerado(cuboAnterior);
}

// Only the number FalhaFonte blames the source; any other, such as 75 for a file that cannot be
// written, gets the general text.
QString MotivoDaFalha(const platform::RuntimeError& erro)
{
    return ConsultaOrigem::ComMotivo(
        modSistema::ObterTexto(erro.number() == FalhaFonte ? Texto::VerifiqueFonteDadosValidaDisponivel : Texto::FalhaGerarCubo),
        erro.description());
}

QString TextoFalhou(const QString& motivo, bool cuboAnterior)
{
    // With no reason given, the line breaks go too, so the message does not open with blank lines.
    return (motivo.isEmpty() ? QString() : motivo + QStringLiteral("\r\r")) + TextoNaoGerado(cuboAnterior);
}

QString TextoProgresso(qint64 registros, qint64 milissegundos)
{
    const QLocale local;
    QString texto = modSistema::ObterTexto(Texto::Processando) + QLatin1Char(' ') + local.toString(registros) + QLatin1Char(' ')
                    + modSistema::ObterTexto(Texto::RegistrosLidos);
    // No rate at 0 ms, which would divide by zero. 1234567 rows in 20000 ms give 61728.35, cut to
    // 61728.
    if (milissegundos > 0)
        texto += QStringLiteral(" (") + local.toString(qint64(double(registros) * 1000.0 / double(milissegundos)))
                 + QLatin1Char(' ') + modSistema::ObterTexto(Texto::PorSegundo) + QLatin1Char(')');
    return texto;
}

} // namespace modCubo
