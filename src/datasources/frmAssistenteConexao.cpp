/*
 * Lets the user build or edit a connection text in a dialog. Executar reads the text of a box into
 * Dados, opens the window with them and writes the new text back when the user accepts. The kind
 * chosen in cboTipo decides which inputs are enabled and which count. Both the test and OK pass
 * through ValoresAceitos and then have AssistenteConexao::Montar join the inputs with the original
 * text. The test itself runs as background work and hands its outcome back as a ResultadoTeste.
 */
#include "datasources/frmAssistenteConexao.h"

#include "platform/BackgroundWork.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "repository/ArquivoPacote.h"
#include "sources/Connection.h"
#include "sources/OleDbError.h"
#include "ui/mdlPublic.h"
#include "ui/modSistema.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <exception>
#include <new>

using platform::Services;
using platform::TwipsPerPixel;

namespace {

// Sizes and places are in twips; at 15 twips a pixel the window is 520 by 420 pixels.
constexpr int Largura = 7800;
constexpr int Altura = 6300;
// Left edge of the boxes as designed. The captions start at 240 and are 2880 - 360 = 2520 wide, so
// they end at 2760, 120 short of the boxes.
constexpr int EsquerdaCaixa = 2880;
// Numbers of a test that failed other than by the connection's own error: VB's "Out of memory", and E_FAIL.
constexpr int ErroSemMemoria = 7;
constexpr int ErroGenerico = -2147467259;

// Keeps the re-entry flag set exactly while the wizard's window is open, whatever ends it.
class Aberto {
public:
    explicit Aberto(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~Aberto() { m_flag = false; }
    // A copy would clear the flag as soon as the first of the two guards ended, with the window
    // still open.
    Aberto(const Aberto&) = delete;
    Aberto& operator=(const Aberto&) = delete;

private:
    // Refers to the caller's flag, which has to outlive the guard.
    bool& m_flag;
};

} // namespace

frmAssistenteConexao::frmAssistenteConexao(QWidget* dono, const AssistenteConexao::Dados& dados, const QString& original)
    : shell::FramedDialog(dono, {QStringLiteral("frmAssistenteConexao"), Largura, Altura, Texto::AssistenteNovasConexoes, QString()})
    , m_original(original)
{
    m_lblTipo = rotulo(QStringLiteral("lblTipo"), 1200);
    m_cboTipo = new QComboBox(this);
    m_cboTipo->setObjectName(QStringLiteral("cboTipo"));
    m_cboTipo->setGeometry(twips(EsquerdaCaixa, 1200, Largura - EsquerdaCaixa - 240, 360));
    m_lblServidor = rotulo(QStringLiteral("lblServidor"), 1680);
    m_txtServidor = caixa(QStringLiteral("txtServidor"), 1680, Largura - EsquerdaCaixa - 240);
    m_lblPorta = rotulo(QStringLiteral("lblPorta"), 2160);
    m_txtPorta = caixa(QStringLiteral("txtPorta"), 2160, 1500);
    m_lblBanco = rotulo(QStringLiteral("lblBanco"), 2640);
    m_txtBanco = caixa(QStringLiteral("txtBanco"), 2640, Largura - EsquerdaCaixa - 240);
    m_lblUsuario = rotulo(QStringLiteral("lblUsuario"), 3120);
    m_txtUsuario = caixa(QStringLiteral("txtUsuario"), 3120, Largura - EsquerdaCaixa - 240);
    m_lblSenha = rotulo(QStringLiteral("lblSenha"), 3600);
    m_txtSenha = caixa(QStringLiteral("txtSenha"), 3600, Largura - EsquerdaCaixa - 240);
    m_txtSenha->setEchoMode(QLineEdit::Password);
    m_lblArquivo = rotulo(QStringLiteral("lblArquivo"), 4080);
    m_txtArquivo = caixa(QStringLiteral("txtArquivo"), 4080, Largura - EsquerdaCaixa - 1800);
    m_cmdProcurar = new QPushButton(this);
    m_cmdProcurar->setObjectName(QStringLiteral("cmdProcurar"));
    m_cmdProcurar->setGeometry(twips(Largura - 1680, 4060, 1440, 400));
    // Keeps Enter in an input from pressing this button; the same goes for the test and OK
    // buttons.
    m_cmdProcurar->setAutoDefault(false);
    m_cmdTestar = new QPushButton(this);
    m_cmdTestar->setObjectName(QStringLiteral("cmdTestar"));
    m_cmdTestar->setGeometry(twips(240, Altura - 840, 1335, 615));
    m_cmdTestar->setAutoDefault(false);
    m_cmdOK = new QPushButton(this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setGeometry(twips(Largura - 3060, Altura - 840, 1335, 615));
    m_cmdOK->setAutoDefault(false);

    // The list is filled and its entry chosen before the signals are connected, so cboTipo_Click
    // does not run while the boxes are still being filled. It runs at the end of the constructor
    // instead.
    for (const QString& tipo : AssistenteConexao::Tipos())
        m_cboTipo->addItem(AssistenteConexao::NomeTipo(tipo), tipo);
    // A kind that is not in the list is found at -1, which becomes the first entry.
    m_cboTipo->setCurrentIndex(qMax(0, m_cboTipo->findData(dados.tipo)));
    m_txtServidor->setText(dados.servidor);
    m_txtPorta->setText(dados.porta);
    m_txtBanco->setText(dados.banco);
    m_txtUsuario->setText(dados.usuario);
    m_txtSenha->setText(dados.senha);
    m_txtArquivo->setText(dados.arquivo);

    // Wraps a slot so that a RuntimeError is shown under the routine's name, because an exception
    // must not escape into Qt's signal delivery. The wrapper takes no arguments, so Qt drops the
    // index or checked state that the signals carry.
    const auto protegido = [this](const QString& rotina, void (frmAssistenteConexao::*acao)()) {
        return [this, rotina, acao] {
            try {
                (this->*acao)();
            } catch (const platform::RuntimeError& e) {
                mdlPublic::ShowError(this, rotina, e);
            }
        };
    };
    connect(m_cboTipo, &QComboBox::currentIndexChanged, this,
            protegido(QStringLiteral("cboTipo_Click"), &frmAssistenteConexao::cboTipo_Click), Qt::DirectConnection);
    connect(m_cmdProcurar, &QPushButton::clicked, this,
            protegido(QStringLiteral("cmdProcurar_Click"), &frmAssistenteConexao::cmdProcurar_Click), Qt::DirectConnection);
    connect(m_cmdTestar, &QPushButton::clicked, this,
            protegido(QStringLiteral("cmdTestar_Click"), &frmAssistenteConexao::cmdTestar_Click), Qt::DirectConnection);
    connect(m_cmdOK, &QPushButton::clicked, this,
            protegido(QStringLiteral("cmdOK_Click"), &frmAssistenteConexao::cmdOK_Click), Qt::DirectConnection);

    // Has to follow the creation of all the controls, since it sets their texts and measures the
    // captions.
    AplicarIdioma();
    cboTipo_Click();
}

// The caption is 300 high and starts 40 below its row, which centres it roughly on a box 360 high:
// in row 1200 it covers 1240 to 1540 beside a box from 1200 to 1560.
QLabel* frmAssistenteConexao::rotulo(const QString& nome, int topo)
{
    auto* l = new QLabel(this);
    l->setObjectName(nome);
    l->setGeometry(twips(240, topo + 40, EsquerdaCaixa - 360, 300));
    return l;
}

// topo is the row shared with the caption. The dialog is the parent of the box and deletes it with
// itself.
QLineEdit* frmAssistenteConexao::caixa(const QString& nome, int topo, int largura)
{
    auto* c = new QLineEdit(this);
    c->setObjectName(nome);
    c->setGeometry(twips(EsquerdaCaixa, topo, largura, 360));
    return c;
}

void frmAssistenteConexao::AplicarIdioma()
{
    // Comes first, so that any caption it gives the close button is replaced by the cancel text
    // below.
    shell::FramedDialog::AplicarIdioma();
    m_lblTipo->setText(modSistema::ObterTexto(Texto::RotuloFonteDadosOrigem));
    m_lblPorta->setText(modSistema::ObterTexto(Texto::RotuloPorta));
    m_lblBanco->setText(modSistema::ObterTexto(Texto::RotuloBancoDados));
    m_lblUsuario->setText(modSistema::ObterTexto(Texto::RotuloUsuario));
    m_lblSenha->setText(modSistema::ObterTexto(Texto::RotuloSenha));
    m_cmdProcurar->setText(modSistema::ObterTexto(Texto::ProcurarArquivo));
    m_cmdTestar->setText(modSistema::ObterTexto(Texto::Testar));
    m_cmdOK->setText(modSistema::ObterTexto(Texto::OK));
    cmdFechar()->setText(modSistema::ObterTexto(Texto::Cancelar));
    // The captions of the server and the file depend on the kind, so they are set there and not
    // above. The call also fits the column of captions to the new texts.
    cboTipo_Click();
}

AssistenteConexao::Dados frmAssistenteConexao::DadosInformados() const
{
    AssistenteConexao::Dados dados;
    dados.tipo = m_cboTipo->currentData().toString();
    // A bit mask of the inputs this kind uses. An input whose bit is not set comes back empty even
    // while its box still shows text.
    const int campos = AssistenteConexao::CamposDe(dados.tipo);
    // Only the inputs of the kind count; the others keep what was typed for another kind.
    const auto valor = [campos](int campo, const QLineEdit* caixa) { return (campos & campo) ? caixa->text() : QString(); };
    dados.servidor = valor(AssistenteConexao::Servidor, m_txtServidor);
    dados.porta = valor(AssistenteConexao::Porta, m_txtPorta);
    dados.banco = valor(AssistenteConexao::Banco, m_txtBanco);
    dados.usuario = valor(AssistenteConexao::Usuario, m_txtUsuario);
    dados.senha = valor(AssistenteConexao::Senha, m_txtSenha);
    dados.arquivo = valor(AssistenteConexao::Arquivo, m_txtArquivo);
    return dados;
}

// Fits the window to the chosen kind. Boxes the kind does not use are disabled but not emptied, so
// their text is back in use when the user returns to the earlier kind.
void frmAssistenteConexao::cboTipo_Click()
{
    const sources::ConnectionForm::Kind tipo = AssistenteConexao::Tipo(m_cboTipo->currentData().toString());
    const int campos = tipo.fields;
    // Ties each field bit to its caption and box. A new field needs an entry here, in
    // DadosInformados and in the table of ValoresAceitos, and its caption in DisporLegendas.
    const std::pair<int, std::pair<QLabel*, QWidget*>> controles[] = {
        {AssistenteConexao::Servidor, {m_lblServidor, m_txtServidor}},
        {AssistenteConexao::Porta, {m_lblPorta, m_txtPorta}},
        {AssistenteConexao::Banco, {m_lblBanco, m_txtBanco}},
        {AssistenteConexao::Usuario, {m_lblUsuario, m_txtUsuario}},
        {AssistenteConexao::Senha, {m_lblSenha, m_txtSenha}},
        {AssistenteConexao::Arquivo, {m_lblArquivo, m_txtArquivo}},
    };
    for (const auto& [campo, par] : controles) {
        par.first->setEnabled(campos & campo);
        par.second->setEnabled(campos & campo);
    }
    m_cmdProcurar->setEnabled(campos & AssistenteConexao::Arquivo);
    // One box serves two meanings: the server, or the data source name for kinds that connect
    // through a DSN.
    m_lblServidor->setText(tipo.serverIsDataSource ? QStringLiteral("DSN:") : modSistema::ObterTexto(Texto::RotuloServidor));
    m_lblArquivo->setText(tipo.fileIsFolder ? modSistema::ObterTexto(Texto::RotuloPasta) : modSistema::ObterTexto(Texto::RotuloArquivo));
    // Must come after the captions are set, because it measures their texts.
    DisporLegendas();
}

void frmAssistenteConexao::DisporLegendas()
{
    // The captions' column widens to its longest caption; the boxes beside it start that much
    // further right and keep their right edges, the port's box its width.
    const QList<QLabel*> rotulos = {m_lblTipo,    m_lblServidor, m_lblPorta,  m_lblBanco,
                                    m_lblUsuario, m_lblSenha,    m_lblArquivo};
    // Starts from the designed width each time and not from the current one, so the column narrows
    // again when a long caption gives way to a shorter one.
    const QRect coluna = twips(240, 0, EsquerdaCaixa - 360, 0);
    int largura = coluna.width();
    for (const QLabel* l : rotulos)
        largura = qMax(largura, l->sizeHint().width());
    for (QLabel* l : rotulos)
        l->resize(largura, l->height());
    // With a designed column of 168 pixels, boxes at 192 and a longest caption of 200, the boxes
    // start at 192 + 200 - 168 = 224.
    const int esquerda = twips(EsquerdaCaixa, 0, 0, 0).x() + largura - coluna.width();
    for (QWidget* caixa :
         std::initializer_list<QWidget*>{m_cboTipo, m_txtServidor, m_txtBanco, m_txtUsuario, m_txtSenha, m_txtArquivo}) {
        QRect lugar = caixa->geometry();
        // setLeft changes the width of the rectangle and not its right edge, so the file's box
        // does not slide under the browse button beside it.
        lugar.setLeft(esquerda);
        caixa->setGeometry(lugar);
    }
    m_txtPorta->move(esquerda, m_txtPorta->y());
}

// Asks for a folder or a file, as the kind requires, and offers the path already typed as the
// starting point.
void frmAssistenteConexao::cmdProcurar_Click()
{
    const QString id = m_cboTipo->currentData().toString();
    const sources::ConnectionForm::Kind tipo = AssistenteConexao::Tipo(id);
    Services& servicos = Services::instance();
    QString escolhido;
    if (tipo.fileIsFolder) {
        escolhido = servicos.folderName(modSistema::ObterTexto(Texto::SelecionePasta), m_txtArquivo->text());
    } else {
        platform::FileDialogRequest pedido;
        pedido.title = AssistenteConexao::NomeTipo(id);
        pedido.fileName = m_txtArquivo->text();
        pedido.filter = tipo.fileFilter;
        escolhido = servicos.openFileName(pedido);
    }
    // An empty answer leaves the typed path as it is.
    if (!escolhido.isEmpty())
        m_txtArquivo->setText(escolhido);
}

// Returns true when CampoRecusado gives 0. Otherwise it tells the user which input was refused and
// returns false, and both callers then stop before a connection text is built.
bool frmAssistenteConexao::ValoresAceitos()
{
    const int campo = AssistenteConexao::CampoRecusado(DadosInformados());
    if (campo == 0)
        return true;
    const std::pair<int, QLabel*> rotulos[] = {
        {AssistenteConexao::Servidor, m_lblServidor}, {AssistenteConexao::Porta, m_lblPorta},
        {AssistenteConexao::Banco, m_lblBanco},       {AssistenteConexao::Usuario, m_lblUsuario},
        {AssistenteConexao::Senha, m_lblSenha},       {AssistenteConexao::Arquivo, m_lblArquivo},
    };
    QString nome;
    // Takes the caption as it is shown now, so the message names the input by the word the user
    // sees for this kind.
    for (const auto& [c, rotulo] : rotulos) {
        if (c == campo)
            nome = rotulo->text();
    }
    // The caption "DSN:" becomes "DSN" within the sentence.
    if (nome.endsWith(QLatin1Char(':')))
        nome.chop(1);
    Services::instance().messageBox(
        modSistema::ObterTexto(Texto::ValorSemSeparadoresConexao).arg(nome),
        platform::vbOKOnly | platform::vbExclamation, modSistema::ObterTexto(Texto::Atencao));
    return false;
}

// Tries the connection text and reports by the returned value. What the work throws ends here as a
// number and a description, so cmdTestar_Click goes on to enable the window again.
frmAssistenteConexao::ResultadoTeste frmAssistenteConexao::TestarConexao(const QString& textoConexao)
{
    ResultadoTeste resultado;
    try {
        // The work writes to resultado by reference, so run must not return before the work has
        // ended. The text and the package folder are copied, and the folder is read on the calling
        // thread before the work starts.
        platform::BackgroundWork::run([&resultado, textoConexao, pasta = ArquivoPacote::PastaAtual()] {
            sources::Connection conexao;
            conexao.setPackageFolder(pasta);
            // The limits keep a server that does not answer from holding the disabled window
            // indefinitely.
            conexao.setConnectionTimeout(30);
            conexao.setCommandTimeout(30);
            conexao.open(textoConexao);
            // Listing the tables makes the test cover a request as well as the opening; the list
            // itself is not used.
            conexao.tables();
            // Reached only when neither the opening nor the listing threw.
            resultado.conectou = true;
        });
    } catch (const platform::RuntimeError& e) {
        resultado.numero = e.number();
        resultado.descricao = e.description();
    } catch (const std::bad_alloc&) {
        // Has to stand before std::exception, its base class, which would otherwise catch it and
        // give it the general number.
        resultado.numero = ErroSemMemoria;
        resultado.descricao = modSistema::ObterTexto(Texto::MemoriaInsuficienteTesteConexao);
    } catch (const std::exception& e) {
        resultado.numero = ErroGenerico;
        resultado.descricao = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // A thrown object of another type has no description to read, so a fixed text is used.
        resultado.numero = ErroGenerico;
        resultado.descricao = modSistema::ObterTexto(Texto::TesteConexaoFalhou);
    }
    return resultado;
}

void frmAssistenteConexao::cmdTestar_Click()
{
    if (!ValoresAceitos())
        return;
    // Built just as cmdOK_Click builds it, so the text tested is the one OK would store for the
    // same inputs.
    const QString textoConexao = AssistenteConexao::Montar(DadosInformados(), m_original);
    ResultadoTeste resultado;
    {
        // Nothing of the window answers while the test runs, but it still repaints.
        setEnabled(false);
        resultado = TestarConexao(textoConexao);
        setEnabled(true);
    }
    Services& servicos = Services::instance();
    if (resultado.conectou) {
        servicos.messageBox(modSistema::ObterTexto(Texto::ConexaoEstabelecidaSucesso),
                            platform::vbOKOnly | platform::vbInformation, modSistema::ObterTexto(Texto::Informacao));
    } else if (resultado.numero == sources::OleDbError::ProviderNotFound
               || resultado.numero == sources::OleDbError::ClassNotRegistered) {
        // Both numbers point to a provider that is not available on this machine, so a fixed text
        // takes the place of the error's description.
        servicos.messageBox(modSistema::ObterTexto(Texto::ProvedorNaoInstaladoAssistente), platform::vbOKOnly | platform::vbCritical, modSistema::ObterTexto(Texto::Erro));
    } else {
        servicos.messageBox(modSistema::ObterTexto(Texto::FalhaConectarComInformacoes) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::RotuloDescricaoDoErro)
                                + QStringLiteral("\r\r") + resultado.descricao,
                            platform::vbOKOnly | platform::vbExclamation, modSistema::ObterTexto(Texto::Atencao));
    }
}

void frmAssistenteConexao::cmdOK_Click()
{
    if (!ValoresAceitos())
        return;
    // Stored before accept ends the dialog, because Executar asks for the text as soon as exec
    // returns. A refused value leaves the window open.
    m_texto = AssistenteConexao::Montar(DadosInformados(), m_original);
    accept();
}

// The caller owns aberto and passes the same flag each time. exec runs an event loop in which the
// wizard could be asked for again, and such a call returns at once.
void frmAssistenteConexao::Executar(QLineEdit* caixa, bool& aberto, QWidget* dono)
{
    if (aberto)
        return;
    const QString texto = caixa->text();
    AssistenteConexao::Dados dados;
    // An empty box asks for a new connection; any other content is edited.
    if (!texto.isEmpty()) {
        switch (AssistenteConexao::Ler(texto, dados)) {
        // A text that cannot be read ends the call without a message, and the box keeps it.
        case AssistenteConexao::Leitura::Invalida: return;
        case AssistenteConexao::Leitura::Desconhecida:
            Services::instance().messageBox(modSistema::ObterTexto(Texto::ProvedorNaoInstaladoAssistente), platform::vbOKOnly | platform::vbCritical,
                                            modSistema::ObterTexto(Texto::Erro));
            return;
        case AssistenteConexao::Leitura::Lida: break;
        }
    }
    // The box may be destroyed while exec runs its event loop; the pointer is then null and the
    // result is dropped.
    const QPointer<QLineEdit> destino = caixa;
    QString resultado;
    {
        // The inner block destroys the window and clears the flag before the box is written, so
        // whatever reacts to the new text finds the wizard closed.
        const Aberto guarda(aberto);
        // texto goes along as the original that Montar receives; it is empty for a new connection.
        frmAssistenteConexao janela(dono, dados, texto);
        // After a cancel the box is not touched, and the guard clears the flag on this way out
        // too.
        if (janela.exec() != QDialog::Accepted)
            return;
        resultado = janela.TextoConexao();
    }
    if (destino)
        destino->setText(resultado);
}
