/*
 * Shows the package files available on an FTP server or in a folder, and brings the ticked ones
 * into the local folder. The first show queues Ativar, which lists the source chosen by m_tipo and
 * fills the tree with each file's local state; the download button then transfers the ticked names
 * one by one. Everything runs on the window's own thread, with events processed between steps so
 * that it repaints and accepts clicks. m_progresso is shared by listing and transfer: it carries
 * the percentage out and the cancel request in, and must be reset before each new operation.
 * m_baixando decides whether the Close button closes the window or cancels.
 */
#include "refresh/frmListaFTP.h"

#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "platform/UserFile.h"
#include "platform/Variant.h"
#include "refresh/clsLogin.h"
#include "ui/modSistema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

using platform::FtpClient;
using platform::Services;
using platform::TwipsPerPixel;

namespace {

void mensagem(const QString& texto, int estilo, Texto titulo)
{
    Services::instance().messageBox(texto, estilo, modSistema::ObterTexto(titulo));
}

// A negative size means unknown and gives an empty text. Listing and local state both use this
// format, which is what makes their size texts comparable in Situacao.
QString textoTamanho(qint64 bytes)
{
    return bytes < 0 ? QString() : modSistema::FormatarTamanho(platform::Variant(static_cast<double>(bytes)));
}

// Lets the status line repaint and a Cancel click arrive.
void processarMensagens()
{
    // Slots can run inside this call, including the one that cancels, so callers test
    // m_progresso.isCanceled() after it.
    QCoreApplication::processEvents();
}

QString caminhoLocal(const QString& nome)
{
    return QDir(modSistema::PastaLocal).filePath(nome);
}

} // namespace

frmListaFTP::frmListaFTP(const QString& tipo, QWidget* dono)
    : shell::FramedDialog(dono, {.name = QStringLiteral("frmListaFTP"),
                                 .width = 7125,
                                 .height = 7080,
                                 .titleText = Texto::ArquivosDisponiveisTransferencia,
                                 .font = fontOf(QStringLiteral("Tahoma"), 8.25),
                                 .titleFont = fontOf(QStringLiteral("Tahoma"), 15.75)})
    , m_tipo(tipo)
    , m_progresso(this)
{
    // Like the dialog's other buttons, Close may become the default button that Enter presses.
    cmdFechar()->setAutoDefault(true);

    m_lstArquivosFTP = new QTreeWidget(this);
    m_lstArquivosFTP->setObjectName(QStringLiteral("lstArquivosFTP"));
    m_lstArquivosFTP->setGeometry(twips(240, 1200, 6615, 4095));
    m_lstArquivosFTP->setRootIsDecorated(false);
    m_lstArquivosFTP->setColumnCount(3);
    // A click on a heading sorts by it, a second click reverses the order.
    m_lstArquivosFTP->header()->setSectionsClickable(true);
    m_lstArquivosFTP->header()->setSortIndicatorShown(true);
    connect(m_lstArquivosFTP->header(), &QHeaderView::sectionClicked, this,
            [this](int coluna) {
                QHeaderView* h = m_lstArquivosFTP->header();
                // QHeaderView has already updated its indicator when sectionClicked arrives, so
                // the order read here is the new one and must not be reversed again.
                const Qt::SortOrder ordem = h->sortIndicatorSection() == coluna ? h->sortIndicatorOrder() : Qt::AscendingOrder;
                h->setSortIndicator(coluna, ordem);
                m_lstArquivosFTP->sortItems(coluna, ordem);
            },
            Qt::DirectConnection);
    m_lblMensagem = control<QLabel>(this, QStringLiteral("lblMensagem"), twips(240, 5400, 6615, 255));
    m_cmdBaixar = control<QPushButton>(this, QStringLiteral("cmdBaixar"), twips(4080, 6240, 1335, 615));
    // Stays disabled until Ativar has found at least one file.
    m_cmdBaixar->setEnabled(false);

    connect(m_cmdBaixar, &QPushButton::clicked, this, protegido([this] { cmdBaixar_Click(); }), Qt::DirectConnection);
    connect(&m_progresso, &platform::TransferFeedback::progressChanged, this,
            [this](double percentual) { MostrarProgresso(percentual); }, Qt::DirectConnection);

    AplicarIdioma();
}

frmListaFTP::~frmListaFTP() = default;

void frmListaFTP::Mostrar(const QString& tipo)
{
    frmListaFTP janela(tipo);
    // Blocks until the dialog closes; the dialog lives on this stack frame.
    janela.exec();
}

void frmListaFTP::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_cmdBaixar->setText(modSistema::ObterTexto(Texto::Baixar));
    // The caption follows m_baixando, so a language change during a download keeps it as Cancel.
    cmdFechar()->setText(modSistema::ObterTexto(m_baixando ? Texto::Cancelar : Texto::Fechar));
}

void frmListaFTP::showEvent(QShowEvent* evento)
{
    FramedDialog::showEvent(evento);
    if (!m_ativado) {
        m_ativado = true;
        // The zero timer lets the window appear before the listing, which may take long, starts.
        // The flag keeps a later show of the same window from listing again.
        QTimer::singleShot(0, this, protegido([this] { Ativar(); }));
    }
}

// Runs on the first show and again after a cancelled or partly failed download, to refresh the
// states.
void frmListaFTP::Ativar()
{
    m_ativado = true;
    // Clears a cancel left by the previous download, which would otherwise stop this listing at
    // once.
    m_progresso.reset();
    m_lblMensagem->setText(modSistema::ObterTexto(Texto::CarregandoLista));
    processarMensagens();
    // Any other m_tipo lists nothing, so the count is zero and the download button stays disabled.
    if (m_tipo == QLatin1String("FTP"))
        ListarArquivosFTP();
    else if (m_tipo == QLatin1String("Pasta"))
        ListarArquivosPasta();
    const int linhas = m_lstArquivosFTP->topLevelItemCount();
    m_lblMensagem->setText(QLocale().toString(linhas) + QLatin1Char(' ') + modSistema::ObterTexto(Texto::ArquivosEncontrados)
                           + QLatin1Char('.'));
    m_cmdBaixar->setEnabled(linhas > 0);
}

bool frmListaFTP::EntrarPastaFTP(FtpClient& cliente)
{
    // Starts from the root so that a relative folder is resolved from there, whatever folder the
    // connection opened in.
    cliente.changeRemoteFolder(QStringLiteral("/"));
    if (cliente.changeRemoteFolder(clsLogin::instance().Pasta_FTP))
        return true;
    mensagem(modSistema::ObterTexto(Texto::PastaNaoExisteServidorFTP) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::Pasta) + QStringLiteral(": ")
                 + clsLogin::instance().Pasta_FTP,
             platform::vbOKOnly | platform::vbCritical, Texto::Erro);
    return false;
}

bool frmListaFTP::ListarArquivosFTP()
{
    const clsLogin& login = clsLogin::instance();
    m_ftp = clsLogin::NovoCliente(modSistema::ConfigServidorFTP, login.Login_FTP, login.Senha_FTP);
    if (!m_ftp->connect(&m_progresso)) {
        // A Close while connecting has already closed the window: nothing to tell.
        if (!m_progresso.isCanceled())
            mensagem(modSistema::ObterTexto(Texto::FalhaConectarServidorFTP) + QStringLiteral("\r\r") + m_ftp->lastError(),
                     platform::vbOKOnly | platform::vbCritical, Texto::Erro);
        m_ftp.reset();
        return false;
    }
    // A folder that cannot be entered is reported; the root's files are listed then.
    if (!EntrarPastaFTP(*m_ftp))
        m_ftp->changeRemoteFolder(QStringLiteral("/"));
    QList<FtpClient::Entry> entradas;
    if (!m_ftp->listFiles(QStringLiteral("*.lum"), &entradas, &m_progresso)) {
        if (!m_progresso.isCanceled())
            mensagem(modSistema::ObterTexto(Texto::FalhaConectarServidorFTP) + QStringLiteral("\r\r") + m_ftp->lastError(),
                     platform::vbOKOnly | platform::vbCritical, Texto::Erro);
        // A listing that broke off may have delivered some entries; they are dropped so that a
        // partial list is not shown as complete.
        entradas.clear();
    }
    QList<Arquivo> arquivos;
    for (const FtpClient::Entry& e : entradas) {
        // The client hands out bare names only; checked again, since the name becomes a local path.
        if (e.name.startsWith(login.Prefixo_Objetos) && FtpClient::isBareFileName(e.name))
            arquivos.append({e.name, textoTamanho(e.size)});
    }
    // The texts are already copied into arquivos, so the list does not depend on the connection
    // closed next.
    PreencherLista(arquivos);
    m_ftp->disconnect();
    return true;
}

bool frmListaFTP::ListarArquivosPasta()
{
    QList<Arquivo> arquivos;
    const QDir pasta(modSistema::ConfigPastaDownload);
    // The order asked for here does not last: PreencherLista sorts both kinds of listing the same
    // way.
    const QFileInfoList achados =
        pasta.entryInfoList({QStringLiteral("*.lum")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : achados)
        arquivos.append({f.fileName(), textoTamanho(f.size())});
    PreencherLista(arquivos);
    return true;
}

QString frmListaFTP::Situacao(const Arquivo& arquivo, Texto* texto) const
{
    // Looks for a local file of the same name, then for an .xml file named by the part before the
    // first dot: "vendas.2024.lum" falls back to "vendas.xml". Only the formatted sizes are
    // compared, not contents or dates. The state is returned as display text, and through the
    // pointer as the code that PreencherLista needs for colouring.
    QFileInfo local(caminhoLocal(arquivo.nome));
    if (!local.isFile())
        local = QFileInfo(caminhoLocal(arquivo.nome.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".xml")));
    if (!local.isFile())
        *texto = Texto::NaoBaixado;
    else
        *texto = textoTamanho(local.size()) == arquivo.tamanho ? Texto::Baixado : Texto::Diferente;
    return modSistema::ObterTexto(*texto);
}

void frmListaFTP::PreencherLista(QList<Arquivo> arquivos)
{
    // Descending by name, letters of either case together.
    std::sort(arquivos.begin(), arquivos.end(), [](const Arquivo& a, const Arquivo& b) {
        const int ordem = QString::compare(a.nome, b.nome, Qt::CaseInsensitive);
        // Names that differ only in case are ordered by an exact comparison, so the result does
        // not depend on the input order: "a.lum" comes before "A.lum".
        return ordem != 0 ? ordem > 0 : a.nome > b.nome;
    });
    m_lstArquivosFTP->setHeaderLabels(
        {modSistema::ObterTexto(Texto::NomeArquivoRemoto), modSistema::ObterTexto(Texto::Tamanho), modSistema::ObterTexto(Texto::Situacao)});
    m_lstArquivosFTP->setColumnWidth(0, TwipsPerPixel::toPixelsX(2500));
    m_lstArquivosFTP->setColumnWidth(1, TwipsPerPixel::toPixelsX(1500));
    m_lstArquivosFTP->setColumnWidth(2, TwipsPerPixel::toPixelsX(2000));
    m_lstArquivosFTP->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    m_lstArquivosFTP->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    // Clearing deletes the old items and their ticks, so after a refresh the user must select
    // again.
    m_lstArquivosFTP->clear();
    for (const Arquivo& a : arquivos) {
        auto* item = new QTreeWidgetItem(m_lstArquivosFTP);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The tree draws a check box only for an item that has a check state, so it is set even
        // though it is unticked.
        item->setCheckState(0, Qt::Unchecked);
        item->setText(0, a.nome);
        item->setForeground(0, QColor(0, 0, 255));
        item->setText(1, a.tamanho);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        Texto texto{};
        item->setText(2, Situacao(a, &texto));
        item->setTextAlignment(2, Qt::AlignCenter);
        // The colour follows the state code, not the translated text: magenta for a different
        // size, red for not downloaded, and the default colour for downloaded.
        if (texto == Texto::Diferente)
            item->setForeground(2, QColor(255, 0, 255));
        else if (texto == Texto::NaoBaixado)
            item->setForeground(2, QColor(255, 0, 0));
    }
}

bool frmListaFTP::ExisteArquivoMarcado() const
{
    for (int i = 0; i < m_lstArquivosFTP->topLevelItemCount(); ++i) {
        if (m_lstArquivosFTP->topLevelItem(i)->checkState(0) == Qt::Checked)
            return true;
    }
    return false;
}

// Switches between browsing and downloading. m_baixando changes with the controls because
// cmdFechar_Click and MostrarProgresso act on it, so every way out of a download that leaves the
// window open must call this with true.
void frmListaFTP::HabilitarControles(bool habilitar)
{
    m_baixando = !habilitar;
    m_lstArquivosFTP->setEnabled(habilitar);
    m_cmdBaixar->setEnabled(habilitar);
    // While files arrive the Close button cancels the download.
    cmdFechar()->setText(modSistema::ObterTexto(habilitar ? Texto::Fechar : Texto::Cancelar));
}

void frmListaFTP::MostrarProgresso(double percentual)
{
    // Listings report through the same m_progresso; their progress must not overwrite the loading
    // message.
    if (!m_baixando)
        return;
    // The cast drops the fraction, so 99.9 shows as 99% and 100% appears only at the end. The
    // second of five files at 40 percent reads "(2/5): 40%".
    m_lblMensagem->setText(modSistema::ObterTexto(Texto::Transferencia) + QStringLiteral(" (") + QString::number(m_transferenciaAtual)
                           + QLatin1Char('/') + QString::number(m_totalTransferencias) + QStringLiteral("): ")
                           + QString::number(static_cast<int>(percentual)) + QLatin1Char('%'));
}

// Copies one file in blocks and commits the destination only after every block is written. On
// failure *erro receives the reason; on cancel false is returned with *erro untouched, so the
// caller must check for a cancel before reporting.
bool frmListaFTP::CopiarArquivo(const QString& origem, const QString& destino, QString* erro)
{
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly)) {
        *erro = entrada.errorString();
        return false;
    }
    platform::UserFile destinoNovo(destino);
    QFile& saida = destinoNovo.file();
    if (!destinoNovo.isOpen()) {
        *erro = destinoNovo.errorString();
        return false;
    }
    const qint64 total = entrada.size();
    qint64 copiados = 0;
    while (!entrada.atEnd()) {
        // Blocks of 1 MiB set how often the window responds and a cancel is noticed. A file of 2.5
        // MiB takes three rounds and reports 40, 80 and 100 percent.
        const QByteArray bloco = entrada.read(1 << 20);
        // An empty block alone is not a failure; only together with a file error does it end the
        // copy.
        if (bloco.isEmpty() && entrada.error() != QFileDevice::NoError) {
            *erro = entrada.errorString();
            return false;
        }
        // A short write, such as on a full disk, counts as a failure even though some bytes were
        // written.
        if (saida.write(bloco) != bloco.size()) {
            *erro = saida.errorString();
            return false;
        }
        copiados += bloco.size();
        // An empty file has no percentage, and the test avoids dividing by zero.
        if (total > 0)
            m_progresso.setProgress(100.0 * static_cast<double>(copiados) / static_cast<double>(total));
        // Events are handled before the test below, so a Cancel click waiting now takes effect
        // before the next block.
        processarMensagens();
        if (m_progresso.isCanceled())
            return false;
    }
    // Writes can still fail at this last step, so the copy counts as done only when commit
    // succeeds.
    if (!destinoNovo.commit()) {
        *erro = destinoNovo.errorString();
        return false;
    }
    return true;
}

void frmListaFTP::cmdBaixar_Click()
{
    if (!ExisteArquivoMarcado()) {
        mensagem(modSistema::ObterTexto(Texto::SelecioneArquivos), platform::vbOKOnly | platform::vbExclamation, Texto::Atencao);
        return;
    }
    // No is the default button, so pressing Enter by reflex does not start a transfer.
    if (Services::instance().messageBox(modSistema::ObterTexto(Texto::PerguntaIniciarTransferenciaArquivos),
                                        platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                                        modSistema::ObterTexto(Texto::TransferenciaArquivos))
        != platform::vbYes)
        return;
    const bool ftp = m_tipo == QLatin1String("FTP");
    // Leaves before any control is disabled, so there is nothing to restore.
    if (!ftp && m_tipo != QLatin1String("Pasta"))
        return;

    // The names are copied out first, so the transfer loop works on its own list and not on tree
    // items while events are processed.
    QStringList marcados;
    for (int i = 0; i < m_lstArquivosFTP->topLevelItemCount(); ++i) {
        if (m_lstArquivosFTP->topLevelItem(i)->checkState(0) == Qt::Checked)
            marcados.append(m_lstArquivosFTP->topLevelItem(i)->text(0));
    }
    // From here Close means cancel. The reset that follows removes an old cancel, which would
    // otherwise end the loop before its first file.
    HabilitarControles(false);
    m_progresso.reset();
    try {
        modSistema::CriarPastas();
    } catch (...) {
        // Whatever stopped the folders, the dialog's controls come back before it is reported.
        HabilitarControles(true);
        throw;
    }
    if (ftp) {
        const clsLogin& login = clsLogin::instance();
        m_ftp = clsLogin::NovoCliente(modSistema::ConfigServidorFTP, login.Login_FTP, login.Senha_FTP);
        if (!m_ftp->connect(&m_progresso)) {
            HabilitarControles(true);
            if (!m_progresso.isCanceled())
                mensagem(modSistema::ObterTexto(Texto::FalhaConectarServidorFTP) + QStringLiteral("\r\r") + m_ftp->lastError(),
                         platform::vbOKOnly | platform::vbCritical, Texto::Erro);
            return;
        }
        if (!EntrarPastaFTP(*m_ftp)) {
            // EntrarPastaFTP has already told the user, so only the connection and the controls
            // are left to restore.
            m_ftp->disconnect();
            HabilitarControles(true);
            return;
        }
    }
    m_lblMensagem->setText(modSistema::ObterTexto(Texto::BaixandoArquivosAguarde));
    processarMensagens();
    m_transferenciaAtual = 0;
    m_totalTransferencias = static_cast<int>(marcados.size());

    QStringList falhas;
    for (const QString& nome : marcados) {
        // After a cancel the remaining names are not attempted; files already finished are kept.
        if (m_progresso.isCanceled())
            break;
        // Raised before the progress is set, so the label counts from 1 and shows this file's
        // number from its first update.
        ++m_transferenciaAtual;
        m_progresso.setProgress(0);
        QString erro;
        bool ok = false;
        // The name is about to be joined to local paths, so one that is not a bare file name is
        // recorded as a failure and never reaches them.
        if (!FtpClient::isBareFileName(nome)) {
            erro = QStringLiteral("not a file name");
        } else if (ftp) {
            const qint64 tamanho = m_ftp->remoteFileSize(nome);
            ok = m_ftp->getFile(nome, caminhoLocal(nome), tamanho, &m_progresso);
            if (!ok)
                erro = m_ftp->lastError();
        } else {
            ok = CopiarArquivo(QDir(modSistema::ConfigPastaDownload).filePath(nome), caminhoLocal(nome), &erro);
        }
        // One file's failure does not stop the others; reasons are collected and shown together at
        // the end. A file interrupted by a cancel is not listed as a failure.
        if (!ok && !m_progresso.isCanceled())
            falhas.append(nome + QStringLiteral(": ") + erro);
    }
    if (m_ftp)
        m_ftp->disconnect();

    if (m_progresso.isCanceled() || !falhas.isEmpty()) {
        // What arrived stays; the list shows the new states and the user may try again.
        HabilitarControles(true);
        // Ativar resets m_progresso, so the cancel state is gone after this call. The failures are
        // shown last, over a list that already has the new states.
        Ativar();
        if (!falhas.isEmpty())
            mensagem(falhas.join(QLatin1Char('\r')), platform::vbOKOnly | platform::vbCritical, Texto::Erro);
        return;
    }
    // Late progress can no longer overwrite the success text, and closing no longer counts as a
    // cancel. The other controls stay disabled because the window closes after the message.
    m_baixando = false;
    m_lblMensagem->setText(modSistema::ObterTexto(Texto::ArquivosBaixadosSucesso));
    processarMensagens();
    mensagem(modSistema::ObterTexto(Texto::ArquivosForamBaixadosSucesso), platform::vbOKOnly | platform::vbInformation, Texto::Informacao);
    accept();
}

void frmListaFTP::cmdFechar_Click()
{
    if (m_baixando) {
        // Only raises the request: the transfer still running below this click notices it, and
        // cmdBaixar_Click then restores the controls.
        m_progresso.cancel();
        return;
    }
    // A listing under way stops with the window.
    m_progresso.cancel();
    // The base class is called directly, because this class's own reject() leads back here and
    // would recurse.
    FramedDialog::reject();
}

void frmListaFTP::reject()
{
    // Escape during a download cancels it rather than closing the window under the transfer.
    cmdFechar_Click();
}
