/*
 * Lets the user choose where package files come from and hands that choice to the download list.
 * The constructor builds one tab for the FTP server and one for the shared folder and fills them
 * from the settings held in modSistema. Connect passes through Validar, which judges the selected
 * tab alone, and then either signs in through clsLogin or accepts the folder. Settings are stored
 * and m_tipo is set only after that succeeds, so an empty m_tipo tells Mostrar that the window was
 * closed without a choice.
 */
#include "refresh/frmLogin.h"

#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "refresh/clsLogin.h"
#include "refresh/frmListaFTP.h"
#include "ui/modSistema.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using platform::Services;

namespace {

void avisar(Texto texto)
{
    Services::instance().messageBox(modSistema::ObterTexto(texto), platform::vbOKOnly | platform::vbExclamation,
                                    modSistema::ObterTexto(Texto::Atencao));
}

} // namespace

// The order matters here: the controls exist before the event filter and the connections use them,
// and the connections are in place before the load steps at the end, which rely on the tab signal.
frmLogin::frmLogin(QWidget* dono)
    : shell::FramedDialog(dono, {.name = QStringLiteral("frmLogin"),
                                 .width = 6405,
                                 .height = 6120,
                                 .titleText = Texto::AtualizacaoPaineisBordo,
                                 .font = fontOf(QStringLiteral("Segoe UI"), 9.75),
                                 .titleFont = fontOf(QStringLiteral("Segoe UI"), 15.75)})
{
    // Like the dialog's other buttons, Close may become the default button that Enter presses.
    cmdFechar()->setAutoDefault(true);

    m_tabOpcoes = new QTabWidget(this);
    m_tabOpcoes->setObjectName(QStringLiteral("tabOpcoes"));
    m_tabOpcoes->setGeometry(twips(240, 1200, 5895, 3615));
    auto* ftp = new QWidget;
    auto* pasta = new QWidget;
    // The tabs start without captions; AplicarIdioma supplies them, so that a change of language
    // goes through the same code.
    m_tabOpcoes->addTab(ftp, QString());
    m_tabOpcoes->addTab(pasta, QString());
    m_lblUsuario = control<QLabel>(ftp, QStringLiteral("lblUsuario"), twips(375, 240, 2400, 300));
    m_txtUsuario = control<QLineEdit>(ftp, QStringLiteral("txtUsuario"), twips(360, 600, 2400, 360));
    m_lblSenha = control<QLabel>(ftp, QStringLiteral("lblSenha"), twips(3000, 240, 2400, 300));
    m_txtSenha = control<QLineEdit>(ftp, QStringLiteral("txtSenha"), twips(3000, 600, 2400, 360));
    m_txtSenha->setEchoMode(QLineEdit::Password);
    m_lblServidorFTP = control<QLabel>(ftp, QStringLiteral("lblServidorFTP"), twips(375, 1200, 5040, 300));
    m_txtServidorFTP = control<QLineEdit>(ftp, QStringLiteral("txtServidorFTP"), twips(375, 1560, 5040, 360));
    m_lblPastaFTP = control<QLabel>(ftp, QStringLiteral("lblPastaFTP"), twips(360, 2160, 2400, 300));
    m_txtPastaFTP = control<QLineEdit>(ftp, QStringLiteral("txtPastaFTP"), twips(360, 2520, 2400, 360));
    m_picAjuda1 = control<QLabel>(ftp, QStringLiteral("picAjuda1"), twips(2880, 2520, 240, 240));
    m_picAjuda1->setText(QStringLiteral("?"));
    m_lblPasta = control<QLabel>(pasta, QStringLiteral("lblPasta"), twips(360, 240, 3975, 300));
    m_txtPasta = control<QLineEdit>(pasta, QStringLiteral("txtPasta"), twips(360, 600, 3975, 375));
    m_cmdLocalizar = control<QPushButton>(pasta, QStringLiteral("cmdLocalizar"), twips(4440, 600, 975, 375));

    m_cmdConectar = control<QPushButton>(this, QStringLiteral("cmdConectar"), twips(3360, 5280, 1335, 615));

    // The filter on these five boxes is what lets eventFilter see them gain the focus.
    for (QLineEdit* c : {m_txtUsuario, m_txtSenha, m_txtServidorFTP, m_txtPastaFTP, m_txtPasta})
        c->installEventFilter(this);
    // Enter moves on in the FTP boxes, or connects from the password and the folder.
    connect(m_txtUsuario, &QLineEdit::returnPressed, this, [this] { m_txtSenha->setFocus(); }, Qt::DirectConnection);
    connect(m_txtServidorFTP, &QLineEdit::returnPressed, this, [this] { m_txtPastaFTP->setFocus(); },
            Qt::DirectConnection);
    connect(m_txtSenha, &QLineEdit::returnPressed, this, protegido([this] { cmdConectar_Click(); }), Qt::DirectConnection);
    connect(m_txtPastaFTP, &QLineEdit::returnPressed, this, protegido([this] { cmdConectar_Click(); }),
            Qt::DirectConnection);
    connect(m_cmdConectar, &QPushButton::clicked, this, protegido([this] { cmdConectar_Click(); }), Qt::DirectConnection);
    connect(m_cmdLocalizar, &QPushButton::clicked, this, protegido([this] { cmdLocalizar_Click(); }),
            Qt::DirectConnection);
    connect(m_tabOpcoes, &QTabWidget::currentChanged, this, protegido([this] { tabOpcoes_Click(); }),
            Qt::DirectConnection);

    // Load.
    AplicarIdioma();
    // Tab 0 is already current, and setting the current index again emits nothing. Going to 1 and
    // back to 0 makes currentChanged fire, so tabOpcoes_Click runs and leaves the button with the
    // caption of the FTP tab.
    m_tabOpcoes->setCurrentIndex(1);
    m_tabOpcoes->setCurrentIndex(0);
    // The password box stays empty, since no password is kept in the settings.
    m_txtUsuario->setText(modSistema::ConfigUsuarioFTP);
    m_txtServidorFTP->setText(modSistema::ConfigServidorFTP);
    m_txtPastaFTP->setText(modSistema::ConfigPastaFTP);
    m_txtPasta->setText(modSistema::ConfigPastaDownload);
}

void frmLogin::Mostrar()
{
    // The pointer turns null by itself if that window is destroyed while the dialogs are open,
    // which the test at the end depends on.
    QPointer<QWidget> anterior = QApplication::activeWindow();
    QString tipo;
    {
        frmLogin janela(anterior);
        janela.exec();
        // The choice is copied out before the block ends, because the window and its m_tipo are
        // destroyed there.
        tipo = janela.TipoEscolhido();
    }
    // The list opens only once the sign-in window is gone.
    if (!tipo.isEmpty())
        frmListaFTP::Mostrar(tipo);
    if (anterior)
        anterior->activateWindow();
}

void frmLogin::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_tabOpcoes->setTabText(0, modSistema::ObterTexto(Texto::IdentificacaoUsuario));
    m_tabOpcoes->setTabText(1, modSistema::ObterTexto(Texto::PastaPublica));
    m_lblUsuario->setText(modSistema::ObterTexto(Texto::RotuloUsuario));
    m_lblSenha->setText(modSistema::ObterTexto(Texto::RotuloSenha));
    m_lblServidorFTP->setText(modSistema::ObterTexto(Texto::RotuloServidorFTP));
    m_lblPastaFTP->setText(modSistema::ObterTexto(Texto::RotuloPastaFTP));
    m_picAjuda1->setToolTip(modSistema::ObterTexto(Texto::ExemploWebArquivos));
    m_lblPasta->setText(modSistema::ObterTexto(Texto::RotuloPasta));
    m_cmdLocalizar->setText(modSistema::ObterTexto(Texto::LocalizarArquivo));
    m_cmdConectar->setText(modSistema::ObterTexto(Texto::Conectar));
    // Comes last because the layout is worked out from the captions just set.
    DisporLegendas();
}

void frmLogin::DisporLegendas()
{
    AjustarLinha({m_txtPasta, m_cmdLocalizar}, Qt::RightEdge);
    AjustarLinha({m_cmdConectar, cmdFechar()}, Qt::RightEdge);
}

void frmLogin::showEvent(QShowEvent* evento)
{
    FramedDialog::showEvent(evento);
    // With a remembered user the password is the next thing to type; without one the focus stays
    // where the dialog puts it.
    if (!m_txtUsuario->text().isEmpty())
        m_txtSenha->setFocus();
}

bool frmLogin::eventFilter(QObject* objeto, QEvent* evento)
{
    // A box that gets the focus has its whole text selected; after the click that gave it the focus.
    if (evento->type() == QEvent::FocusIn) {
        // A delay of 0 runs the selection once control is back in the event loop; selecting at
        // once would be undone by the mouse press that is still being handled. Passing the box as
        // context drops the call if the box is destroyed first.
        if (auto* c = qobject_cast<QLineEdit*>(objeto))
            QTimer::singleShot(0, c, [c] { c->selectAll(); });
    }
    // The event is passed on, not consumed, so the box still handles its focus normally.
    return FramedDialog::eventFilter(objeto, evento);
}

void frmLogin::tabOpcoes_Click()
{
    // The two captions can differ in length, so the row of buttons is laid out again after the
    // change.
    m_cmdConectar->setText(modSistema::ObterTexto(m_tabOpcoes->currentIndex() == 0 ? Texto::Conectar : Texto::Acessar));
    DisporLegendas();
}

// Checks the boxes in the order of the table and stops at the first one that fails, so one message
// is shown per attempt.
bool frmLogin::Validar()
{
    if (m_tabOpcoes->currentIndex() == 0) {
        const std::pair<QLineEdit*, Texto> caixas[] = {{m_txtUsuario, Texto::InformeNomeUsuario},
                                                       {m_txtSenha, Texto::InformeSenha},
                                                       {m_txtServidorFTP, Texto::InformeServidorFTP},
                                                       {m_txtPastaFTP, Texto::InformePastaFTP}};
        for (const auto& [c, texto] : caixas) {
            // Trimming serves the test alone: a password of three spaces counts as missing, but an
            // accepted text keeps its outer spaces.
            if (c->text().trimmed().isEmpty()) {
                avisar(texto);
                c->setFocus();
                return false;
            }
        }
        return true;
    }
    const QString pasta = m_txtPasta->text();
    // The folder must exist at this moment; a path that names a file is refused too.
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir()) {
        avisar(Texto::InformePastaValida);
        m_txtPasta->setFocus();
        return false;
    }
    return true;
}

void frmLogin::cmdConectar_Click()
{
    if (!Validar())
        return;
    if (m_tabOpcoes->currentIndex() == 0) {
        // The texts go to the server exactly as typed: the client quotes nothing, so nothing is doubled.
        if (!clsLogin::instance().Entrar(m_txtUsuario->text(), m_txtSenha->text(), m_txtServidorFTP->text(),
                                         m_txtPastaFTP->text()))
            return;
        // Reached only after Entrar returned true, so a refused sign-in leaves the remembered
        // values as they were and the window open.
        modSistema::ConfigUsuarioFTP = m_txtUsuario->text();
        modSistema::ConfigServidorFTP = m_txtServidorFTP->text();
        modSistema::ConfigPastaFTP = m_txtPastaFTP->text();
        modSistema::GravarIni(QStringLiteral("FTP User"), modSistema::ConfigUsuarioFTP);
        modSistema::GravarIni(QStringLiteral("FTP Server"), modSistema::ConfigServidorFTP);
        modSistema::GravarIni(QStringLiteral("FTP Folder"), modSistema::ConfigPastaFTP);
        m_tipo = QStringLiteral("FTP");
    } else {
        QString pasta = m_txtPasta->text();
        // The stored folder ends in a slash so that a file name can be appended directly:
        // "D:/dados" becomes "D:/dados/", while "D:/dados/" stays as it is.
        if (!pasta.endsWith(QLatin1Char('/')))
            pasta += QLatin1Char('/');
        m_txtPasta->setText(pasta);
        modSistema::ConfigPastaDownload = pasta;
        modSistema::GravarIni(QStringLiteral("Download Folder"), pasta);
        m_tipo = QStringLiteral("Pasta");
    }
    // Ends the exec call in Mostrar, which then reads m_tipo.
    accept();
}

void frmLogin::cmdLocalizar_Click()
{
    QString pasta = Services::instance().folderName(modSistema::ObterTexto(Texto::SelecionePasta), modSistema::PastaLocal);
    // An empty result means that no folder was chosen, and the box keeps its text.
    if (pasta.isEmpty())
        return;
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    // Fills the box and nothing else; the setting changes when Connect accepts the folder.
    m_txtPasta->setText(pasta);
}
