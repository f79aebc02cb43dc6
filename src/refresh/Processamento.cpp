#include "refresh/Processamento.h"

#include "core/ValorCampo.h"
#include "core/modSistema.h"
#include "datasources/clsBlowfish.h"
#include "datasources/modCubo.h"
#include "datasources/modTextoConexao.h"
#include "pivot/PivotCube.h"
#include "pivot/PivotError.h"
#include "platform/BackgroundWork.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/UserFile.h"
#include "platform/VbCompat.h"
#include "platform/ZipArchive.h"
#include "platform/ado/Connection.h"
#include "refresh/Variaveis.h"
#include "repository/ArquivoPacote.h"
#include "repository/PreparoPacote.h"
#include "repository/VerificacaoPacote.h"
#include "repository/clsCarga_Variaveis.h"
#include "repository/clsCarga_Variaveis_Detalhe.h"
#include "repository/clsConfiguracoes.h"
#include "repository/clsErro.h"
#include "repository/clsFonte_Dados.h"
#include "repository/modADO.h"
#include "sources/Connection.h"
#include "sources/OleDbError.h"
#include "ui/modGeral.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <limits>

using modSistema::ObterTexto;
using platform::RuntimeError;

namespace {

constexpr int E_FAIL = -2147467259;
const QString kOrigem = QStringLiteral("frmProcessamento.Processar");

// Stop was asked for: the run ends through its handler, which writes Texto::ProcessamentoCancelado.
struct Cancelamento {};

// The regular visible files of a folder in name order, the way packages are packed and listed.
QFileInfoList arquivosDe(const QString& pasta, const QStringList& filtro = {})
{
    QFileInfoList lista;
    for (const QFileInfo& f : QDir(pasta).entryInfoList(filtro, QDir::Files | QDir::NoSymLinks, QDir::Name))
        if (f.isFile() && !f.isSymLink() && !f.fileName().startsWith(QLatin1Char('.')))
            lista << f;
    return lista;
}

} // namespace

Processamento::Processamento() = default;
Processamento::~Processamento() = default;

qint32 Processamento::LimiteTempoCubo()
{
    bool ok = false;
    const qint64 segundos = modSistema::LerIni(QStringLiteral("Batch Build Limit Seconds")).trimmed().toLongLong(&ok);
    constexpr qint64 DuasHoras = 2 * 60 * 60;
    return qint32(ok && segundos > 0 ? qMin<qint64>(segundos, std::numeric_limits<qint32>::max()) : DuasHoras);
}

QString Processamento::CaminhoLog()
{
    return platform::ProgramFolder::filePath(QStringLiteral("Log.csv"));
}

platform::ado::RecordsetPtr Processamento::AbrirArquivosPacote(platform::ado::Connection& bancoSistema,
                                                               qint32 idProcessamentoDetalhe)
{
    return bancoSistema.execute(
        QStringLiteral("SELECT pd.ID_Processamento_Detalhe, pa.ID_Pacote, pa.Ordem, pa.Arquivo_Origem, pa.Arquivo_Destino "
                       "FROM Processamento_Detalhe pd INNER JOIN Pacotes_Arquivos pa ON pd.ID_Pacote = pa.ID_Pacote "
                       "WHERE pd.ID_Processamento_Detalhe = ? ORDER BY pa.Ordem"),
        {platform::Variant(idProcessamentoDetalhe)});
}

QString Processamento::Carimbo() const
{
    return m_log->Carimbo(platform::Services::instance().now());
}

QString Processamento::TempoDecorrido() const
{
    // Whole dates on both sides, so a run across midnight counts its true length.
    const qint64 ms = m_inicio.msecsTo(platform::Services::instance().now());
    return modSistema::FormatarTempo(static_cast<qint32>(std::llround(double(ms) / 1000.0)));
}

void Processamento::Registrar(int nivel, const QString& texto)
{
    m_log->Escrever(nivel, texto);
}

void Processamento::RegistrarErro(const QString& descricao)
{
    if (!m_log->Aberto())
        return;
    try {
        Registrar(0, ObterTexto(Texto::RegistroErro) + QStringLiteral(": ") + descricao);
        Registrar(0, ObterTexto(Texto::RegistroFim) + QStringLiteral(": ") + Carimbo());
    } catch (const RuntimeError&) {
        // A log that cannot be written any more keeps the lines it has.
    }
    m_log->Fechar();
}

void Processamento::VerificarParada() const
{
    if (m_janela->pararPedido && m_janela->pararPedido())
        throw Cancelamento{};
}

Processamento::Resultado Processamento::Processar(const QList<ItemPacote>& pacotes, const Janela& janela)
{
    m_janela = &janela;
    const Resultado resultado = Executar(pacotes);
    m_janela = nullptr;
    return resultado;
}

Processamento::Resultado Processamento::Executar(const QList<ItemPacote>& pacotes)
{
    m_criptografia = std::make_unique<clsBlowfish>();
    m_inicio = platform::Services::instance().now();
    m_pacoteAtual.clear();
    m_pacoteRecusado.clear();
    m_log = std::make_unique<LogProcessamento>(m_locale);

    if (pacotes.isEmpty())
        return {Desfecho::Concluido, ObterTexto(Texto::ProcessamentoConcluido) + QStringLiteral(" (") + TempoDecorrido() + QStringLiteral(").")};

    // Nobody watches the run: the repository's failures come here instead of a box that would
    // hold the run, or an end of the program.
    const clsErro::SemMensagens semMensagens;
    try {
        // The package open in the main window loses its working copy: it is closed first, so that
        // nothing writes to a repository that is gone.
        if (!modSistema::ArquivoAtual.isEmpty()) {
            if (ArquivoPacote::FecharPaineis)
                ArquivoPacote::FecharPaineis();
            if (ArquivoPacote::LimparArvore)
                ArquivoPacote::LimparArvore();
            modSistema::ArquivoAtual.clear();
        }
        modADO::Fecha_Conexao_ADO();
        modSistema::CriarPastas();
        modSistema::LimparPastaTemporaria();

        m_log->Abrir(CaminhoLog());
        Registrar(0, modSistema::Secao + QStringLiteral(" - ") + ObterTexto(Texto::RegistroTitulo));
        Registrar(0, QString());
        Registrar(0, ObterTexto(Texto::RegistroInicio) + QStringLiteral(": ") + Carimbo());
        Registrar(0, QString());

        const int total = static_cast<int>(pacotes.size());
        for (int i = 0; i < total; ++i) {
            const ItemPacote& item = pacotes.at(i);
            m_pacoteAtual = item.descricao;
            Registrar(1, ObterTexto(Texto::RegistroPacote) + QLatin1Char(' ') + item.descricao + QStringLiteral(": ") + Carimbo());
            platform::ado::RecordsetPtr pares = m_janela->abrirArquivosPacote(item.idProcessamentoDetalhe);
            for (; !pares->isEOF(); pares->MoveNext()) {
                const QString origem = modSistema::ValorCampo(pares->field(QStringLiteral("Arquivo_Origem"))).toString();
                const QString destino = modSistema::ValorCampo(pares->field(QStringLiteral("Arquivo_Destino"))).toString();
                if (!origem.isEmpty() && QFileInfo(origem).isFile())
                    ProcessarPar(origem, destino, i + 1, total);
            }
            pares->Close();
        }

        Registrar(0, QString());
        Registrar(0, ObterTexto(Texto::RegistroFim) + QStringLiteral(": ") + Carimbo());
        m_log->Fechar();
        // A run that refused a package says so, naming the last one refused.
        if (!m_pacoteRecusado.isEmpty())
            return {Desfecho::Concluido, m_pacoteRecusado + QStringLiteral(" - ") + ObterTexto(Texto::ErrosEncontrados) + QStringLiteral(" (")
                                             + TempoDecorrido() + QStringLiteral(").")};
        return {Desfecho::Concluido, ObterTexto(Texto::ProcessamentoConcluido) + QStringLiteral(" (") + TempoDecorrido() + QStringLiteral(").")};
    } catch (const Cancelamento&) {
        QString texto = ObterTexto(Texto::ProcessamentoCancelado);
        RegistrarErro(texto);
        if (texto.endsWith(QLatin1Char('.')))
            texto.chop(1);
        return {Desfecho::Cancelado, texto + QStringLiteral(" (") + TempoDecorrido() + QStringLiteral(").")};
    } catch (const std::exception& e) {
        const auto* erro = dynamic_cast<const RuntimeError*>(&e);
        RegistrarErro(erro ? erro->description() : QString::fromUtf8(e.what()));
        const QString andamento = (m_pacoteAtual.isEmpty() ? QString() : m_pacoteAtual + QStringLiteral(" - "))
                                  + ObterTexto(Texto::ErrosEncontrados) + QStringLiteral(" (") + TempoDecorrido() + QStringLiteral(").");
        return {erro && erro->number() == E_FAIL ? Desfecho::Falhou : Desfecho::Retido, andamento};
    }
}

void Processamento::ProcessarPar(const QString& origem, const QString& destino, int posicao, int total)
{
    Registrar(2, ObterTexto(Texto::RegistroArquivo) + QLatin1Char(' ') + origem + QStringLiteral(": ") + Carimbo());
    if (m_janela->mostrarAndamento)
        m_janela->mostrarAndamento(ObterTexto(Texto::Pacote) + QStringLiteral(" '") + m_pacoteAtual + QStringLiteral("' (")
                                   + QString::number(posicao) + QLatin1Char('/') + QString::number(total)
                                   + QStringLiteral(") - ") + ObterTexto(Texto::Arquivo) + QStringLiteral(" '") + origem
                                   + QStringLiteral("'..."));
    if (m_janela->ceder)
        m_janela->ceder();
    VerificarParada();

    // The package is taken in as the main window's Open takes one, off this thread while the window
    // keeps going: a refused one reaches neither Temp nor its destination, and the run goes on.
    PreparoPacote preparo(origem, [this](int) {
        if (m_janela->ceder)
            m_janela->ceder();
    });
    if (!preparo.Aprovado()) {
        Registrar(3, ObterTexto(Texto::RegistroErro) + QStringLiteral(": ")
                         + VerificacaoPacote::Mensagem(preparo.Resultado()).replace(QStringLiteral("\r\r"), QStringLiteral(" ")));
        m_pacoteRecusado = m_pacoteAtual;
        return;
    }
    preparo.Instalar();
    m_pastaPacote = QFileInfo(origem).absolutePath();

    modADO::Fecha_Conexao_ADO();
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();

    AtualizarCubos();
    ExecutarCargas();

    auto& configuracoes = clsConfiguracoes::instance();
    configuracoes.ID_Configuracao = 1;
    configuracoes.Versao_Arquivo = ArquivoPacote::VersaoTexto();
    configuracoes.Alterar();
    modADO::Fecha_Conexao_ADO();

    Compactar(destino);
    modSistema::LimparPastaTemporaria();
}

void Processamento::RegistrarFonte(const QString& nome, std::optional<Texto> motivo)
{
    Registrar(3, ObterTexto(Texto::RegistroFonteDados) + QLatin1Char(' ') + nome + QStringLiteral(": ") + Carimbo()
                     + (motivo ? QStringLiteral(" - ") + ObterTexto(*motivo) : QString()));
}

void Processamento::RegistrarVariavel(const QString& coluna, std::optional<Texto> motivo)
{
    Registrar(3, ObterTexto(Texto::RegistroVariavel) + QLatin1Char(' ') + coluna + QStringLiteral(": ") + Carimbo()
                     + (motivo ? QStringLiteral(" - ") + ObterTexto(*motivo) : QString()));
}

void Processamento::AtualizarCubos()
{
    const QString temp = modSistema::PastaTemporaria();
    QSet<qint32> comCubo;
    for (const QFileInfo& arquivo : arquivosDe(temp, {QStringLiteral("*.cub")})) {
        const qint32 id = platform::VbCompat::CLng(platform::Variant(modSistema::ObterNomeArquivo(arquivo.fileName(), true)),
                                                   m_locale);
        comCubo.insert(id);
        auto& fonte = clsFonte_Dados::instance();
        fonte.ID_Fonte_Dados = id;
        fonte.Consultar();
        // A file of no source is no source left out: it goes into the destination as it is.
        if (fonte.ID_Fonte_Dados != id)
            continue;
        // A source passed over says why, so that a run that ends well does not pass for its refresh.
        if (!fonte.Ativo) {
            RegistrarFonte(fonte.Nome, Texto::RegistroFonteInativa);
            continue;
        }
        const std::optional<QString> textoConexao = modTextoConexao::DecifrarTextoConexao(*m_criptografia, fonte.Texto_Conexao);
        if (!textoConexao) {
            RegistrarFonte(fonte.Nome, Texto::RegistroFonteOutraSenha);
            continue;
        }

        m_cubo = std::make_unique<pivot::PivotCube>();
        m_cubo->setAutoDataRefresh(false);
        m_cubo->setNumericSettingB(0);
        m_cubo->setLoadProgressNotifyDelay(3000);
        m_cubo->setDCQueryTimeOut(0);
        const QString caminho = QDir(temp).filePath(arquivo.fileName());
        m_cubo->setPassword(modSistema::SenhaCubo);
        const bool carregado = m_cubo->Load(caminho);
        // One definition per source: a statement or connection text saved in the designer that no build has taken
        // yet (its build failed or was cancelled) is the one the run builds, as the designer's Save would have.
        if (carregado && !modCubo::ConstruidoCom(*m_cubo, fonte.Instrucao_SQL, *textoConexao)) {
            RegistrarFonte(fonte.Nome, Texto::RegistroFonteDefinicaoNaoProcessada);
            GerarDaDefinicao(id);
            continue;
        }
        RegistrarFonte(fonte.Nome);
        if (!fonte.Importar_Dados)
            continue;
        // A file that does not load must stay as it is: saving the blank engine would write an
        // empty cube over it.
        if (!carregado)
            throw RuntimeError(E_FAIL,
                               QStringLiteral("The cube file %1 cannot be loaded: %2.")
                                   .arg(arquivo.fileName(), pivot::PivotCube::loadStatusText(m_cubo->lastLoadStatus())),
                               kOrigem);
        // Nobody watches the run: a source that does not give its rows within the limit fails it. Set after the
        // load, which takes the file's own setting.
        m_cubo->setDCQueryTimeOut(LimiteTempoCubo());
        m_cubo->setSourceFolder(m_pastaPacote);
        OuvirCarga();
        m_cubo->RefreshData();
        VerificarParada();
        int opcao = 3;
        m_cubo->Save(caminho, &opcao);
    }
    // The sources that have no cube file yet: nothing to refresh until the designer builds one.
    platform::ado::RecordsetPtr fontes = clsFonte_Dados::instance().Listar();
    if (!fontes)
        throw RuntimeError(91, QStringLiteral("The data sources could not be read."), kOrigem);
    for (; !fontes->isEOF(); fontes->MoveNext()) {
        if (comCubo.contains(modSistema::ValorCampo(fontes->field(QStringLiteral("ID_Fonte_Dados"))).toInt()))
            continue;
        const bool ativa = modSistema::ValorCampo(fontes->field(QStringLiteral("Ativo"))).toBool();
        RegistrarFonte(modSistema::ValorCampo(fontes->field(QStringLiteral("Nome"))).toString(),
                       ativa ? Texto::RegistroFonteSemCubo : Texto::RegistroFonteInativa);
    }
    fontes->Close();
}

void Processamento::OuvirCarga()
{
    // The window keeps painting while the rows come; a Stop cancels the fetch, and the file then stays as it was.
    pivot::connectDirect(m_cubo.get(), &pivot::PivotCube::LoadProgress, [this](qint32, pivot::CancelFlag* cancelar) {
        if (m_janela->ceder)
            m_janela->ceder();
        if (m_janela->pararPedido && m_janela->pararPedido())
            cancelar->Value = true;
    });
}

void Processamento::GerarDaDefinicao(qint32 idFonteDados)
{
    m_cubo = std::make_unique<pivot::PivotCube>();
    OuvirCarga();
    const modCubo::Lote lote{m_pastaPacote, LimiteTempoCubo()};
    const bool lida = modCubo::GerarCubo(
        idFonteDados, *m_cubo,
        [this] {
            if (m_janela->ceder)
                m_janela->ceder();
        },
        &lote);
    if (!lida)
        throw RuntimeError(91, QStringLiteral("The data source could not be read from the repository."), kOrigem);
    VerificarParada();
}

void Processamento::ExecutarCargas()
{
    platform::ado::RecordsetPtr cargas = clsCarga_Variaveis::instance().Listar();
    if (!cargas)
        throw RuntimeError(91, QStringLiteral("The variable loads could not be read."), kOrigem);
    for (; !cargas->isEOF(); cargas->MoveNext()) {
        if (!modSistema::ValorCampo(cargas->field(QStringLiteral("Ativo"))).toBool())
            continue;
        const std::optional<QString> textoConexao = modTextoConexao::DecifrarTextoConexao(
            *m_criptografia, modSistema::ValorCampo(cargas->field(QStringLiteral("Texto_Conexao"))).toString());
        if (!textoConexao)
            continue;
        sources::Connection conexao;
        conexao.setPackageFolder(m_pastaPacote);
        conexao.setCommandTimeout(30);
        conexao.setConnectionTimeout(30);
        conexao.open(*textoConexao);

        const qint32 idCarga = modSistema::ValorCampo(cargas->field(QStringLiteral("ID_Carga_Variavel"))).toInt();
        auto consultas = clsCarga_Variaveis_Detalhe::instance().ListarPorID(idCarga);
        if (!consultas)
            throw RuntimeError(91, QStringLiteral("The statements of a variable load could not be read."), kOrigem);
        for (; !consultas->isEOF(); consultas->MoveNext()) {
            const QString instrucao = modSistema::ValorCampo(consultas->field(QStringLiteral("Instrucao_SQL"))).toString();
            if (!modGeral::EhInstrucaoSelect(instrucao))
                continue;
            platform::ado::Recordset linha;
            try {
                std::unique_ptr<sources::Recordset> resultado =
                    conexao.execute(modGeral::RemoverPontoVirgula(instrucao, conexao), 1);
                linha = modSistema::PrimeiraLinha(*resultado);
            } catch (const sources::OleDbError& e) {
                // The source said it is no selection query: passed over, as one that does not read as one.
                if (e.number() == sources::OleDbError::NotAQuery)
                    continue;
                throw;
            }
            // A statement without a row has no values: its variables keep theirs, and their lines say why.
            if (!modSistema::AtualizarVariaveis(linha, [this](const QString& coluna) { RegistrarVariavel(coluna); }))
                for (const QString& coluna : linha.fieldNames())
                    RegistrarVariavel(coluna, Texto::RegistroVariavelSemRegistros);
        }
        consultas->Close();
        conexao.close();
    }
    cargas->Close();
}

void Processamento::Compactar(const QString& destino)
{
    if (destino.trimmed().isEmpty())
        throw RuntimeError(E_FAIL, QStringLiteral("The pair names no destination file."), kOrigem);
    QStringList arquivos;
    for (const QFileInfo& f : arquivosDe(modSistema::PastaTemporaria()))
        arquivos << f.absoluteFilePath();
    // Put in the destination's place only when complete: a failure keeps the old destination whole.
    const QFileInfo alvo(destino);
    platform::UserFile pacote(alvo.absoluteFilePath());
    int resultado = platform::ZipArchive::WriteFailed;
    if (pacote.isOpen()) {
        // Packed off this thread, as the source was unpacked, while the window keeps going.
        const QString senha = modSistema::SenhaPacote;
        platform::BackgroundWork::run([&] { resultado = platform::ZipArchive::pack(pacote.path(), arquivos, senha); },
                                      [this] {
                                          if (m_janela->ceder)
                                              m_janela->ceder();
                                      });
    }
    if (resultado != platform::ZipArchive::Ok)
        throw RuntimeError(E_FAIL, platform::ZipArchive::describe(resultado), kOrigem);
    if (!pacote.commit())
        throw RuntimeError(E_FAIL, QStringLiteral("The package could not replace %1.").arg(alvo.absoluteFilePath()),
                           kOrigem);
}
