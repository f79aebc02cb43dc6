#include "refresh/frmLogin.h"

#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "refresh/clsLogin.h"
#include "refresh/frmListaFTP.h"
#include "shell/WindowDragger.h"
#include "shell/WindowRegistry.h"
#include "shell/modSistema.h"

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
using platform::TwipsPerPixel;

namespace {

QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

QLabel* rotulo(QWidget* dono, const QString& nome, const QRect& lugar)
{
    auto* l = new QLabel(dono);
    l->setObjectName(nome);
    l->setGeometry(lugar);
    return l;
}

QLineEdit* caixa(QWidget* dono, const QString& nome, const QRect& lugar)
{
    auto* c = new QLineEdit(dono);
    c->setObjectName(nome);
    c->setGeometry(lugar);
    return c;
}

QPushButton* botao(QWidget* dono, const QString& nome, const QRect& lugar)
{
    auto* b = new QPushButton(dono);
    b->setObjectName(nome);
    b->setGeometry(lugar);
    return b;
}

// Runs a handler of the window's events; a failure is shown, never passed on to the event loop.
template <class F>
auto protegido(F&& f)
{
    return [f = std::forward<F>(f)](auto&&...) {
        try {
            f();
        } catch (const platform::RuntimeError& e) {
            Services::instance().messageBox(e.description(), platform::vbOKOnly | platform::vbCritical,
                                            modSistema::ObterTexto(266));
        }
    };
}

void avisar(int texto)
{
    Services::instance().messageBox(modSistema::ObterTexto(texto), platform::vbOKOnly | platform::vbExclamation,
                                    modSistema::ObterTexto(267));
}

} // namespace

frmLogin::frmLogin(QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmLogin"));
    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPointSizeF(9.75);
    setFont(fonte);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(twips(0, 0, 6405, 6120).size());

    m_shpTitulo = new QWidget(this);
    m_shpTitulo->setObjectName(QStringLiteral("shpTitulo"));
    m_shpTitulo->setGeometry(twips(0, 0, 7335, 975));
    m_shpTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shpRodape = new QWidget(this);
    m_shpRodape->setObjectName(QStringLiteral("shpRodape"));
    m_shpRodape->setGeometry(twips(0, 5040, 7335, 1095));
    m_shpRodape->setAttribute(Qt::WA_TransparentForMouseEvents);
    rotulo(this, QStringLiteral("picSubTitulo"), twips(120, 0, 960, 960));
    m_lblTitulo = rotulo(this, QStringLiteral("lblTitulo"), twips(1200, 240, 5055, 495));
    QFont fonteTitulo = fonte;
    fonteTitulo.setPointSizeF(15.75);
    m_lblTitulo->setFont(fonteTitulo);
    m_lblTitulo->setStyleSheet(QStringLiteral("color: white;"));

    m_tabOpcoes = new QTabWidget(this);
    m_tabOpcoes->setObjectName(QStringLiteral("tabOpcoes"));
    m_tabOpcoes->setGeometry(twips(240, 1200, 5895, 3615));
    auto* ftp = new QWidget;
    auto* pasta = new QWidget;
    m_tabOpcoes->addTab(ftp, QString());
    m_tabOpcoes->addTab(pasta, QString());
    m_lblUsuario = rotulo(ftp, QStringLiteral("lblUsuario"), twips(375, 240, 2400, 300));
    m_txtUsuario = caixa(ftp, QStringLiteral("txtUsuario"), twips(360, 600, 2400, 360));
    m_lblSenha = rotulo(ftp, QStringLiteral("lblSenha"), twips(3000, 240, 2400, 300));
    m_txtSenha = caixa(ftp, QStringLiteral("txtSenha"), twips(3000, 600, 2400, 360));
    m_txtSenha->setEchoMode(QLineEdit::Password);
    m_lblServidorFTP = rotulo(ftp, QStringLiteral("lblServidorFTP"), twips(375, 1200, 5040, 300));
    m_txtServidorFTP = caixa(ftp, QStringLiteral("txtServidorFTP"), twips(375, 1560, 5040, 360));
    m_lblPastaFTP = rotulo(ftp, QStringLiteral("lblPastaFTP"), twips(360, 2160, 2400, 300));
    m_txtPastaFTP = caixa(ftp, QStringLiteral("txtPastaFTP"), twips(360, 2520, 2400, 360));
    m_picAjuda1 = rotulo(ftp, QStringLiteral("picAjuda1"), twips(2880, 2520, 240, 240));
    m_picAjuda1->setText(QStringLiteral("?"));
    m_lblPasta = rotulo(pasta, QStringLiteral("lblPasta"), twips(360, 240, 3975, 300));
    m_txtPasta = caixa(pasta, QStringLiteral("txtPasta"), twips(360, 600, 3975, 375));
    m_cmdLocalizar = botao(pasta, QStringLiteral("cmdLocalizar"), twips(4440, 600, 975, 375));

    m_cmdConectar = botao(this, QStringLiteral("cmdConectar"), twips(3360, 5280, 1335, 615));
    m_cmdFechar = botao(this, QStringLiteral("cmdFechar"), twips(4800, 5280, 1335, 615));

    new shell::WindowDragger(this);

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
    connect(m_cmdFechar, &QPushButton::clicked, this, [this] { reject(); }, Qt::DirectConnection);
    connect(m_tabOpcoes, &QTabWidget::currentChanged, this, protegido([this] { tabOpcoes_Click(); }),
            Qt::DirectConnection);

    // Load.
    modSistema::CentralizarFormulario(this);
    modSistema::PintarTituloRodape(m_shpTitulo, m_shpRodape);
    AplicarIdioma();
    m_tabOpcoes->setCurrentIndex(1);
    m_tabOpcoes->setCurrentIndex(0);
    m_txtUsuario->setText(modSistema::ConfigUsuarioFTP);
    m_txtServidorFTP->setText(modSistema::ConfigServidorFTP);
    m_txtPastaFTP->setText(modSistema::ConfigPastaFTP);
    m_txtPasta->setText(modSistema::ConfigPastaDownload);
}

void frmLogin::Mostrar()
{
    QPointer<QWidget> anterior = QApplication::activeWindow();
    QString tipo;
    {
        frmLogin janela(anterior);
        janela.exec();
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
    setWindowTitle(modSistema::ObterTexto(397));
    m_lblTitulo->setText(modSistema::ObterTexto(397));
    m_tabOpcoes->setTabText(0, modSistema::ObterTexto(166));
    m_tabOpcoes->setTabText(1, modSistema::ObterTexto(398));
    m_lblUsuario->setText(modSistema::ObterTexto(167));
    m_lblSenha->setText(modSistema::ObterTexto(168));
    m_lblServidorFTP->setText(modSistema::ObterTexto(169));
    m_lblPastaFTP->setText(modSistema::ObterTexto(170));
    m_picAjuda1->setToolTip(modSistema::ObterTexto(434));
    m_lblPasta->setText(modSistema::ObterTexto(400));
    m_cmdLocalizar->setText(modSistema::ObterTexto(226));
    m_cmdConectar->setText(modSistema::ObterTexto(171));
    m_cmdFechar->setText(modSistema::ObterTexto(29));
}

void frmLogin::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    if (!m_txtUsuario->text().isEmpty())
        m_txtSenha->setFocus();
}

bool frmLogin::eventFilter(QObject* objeto, QEvent* evento)
{
    // A box that gets the focus has its whole text selected; after the click that gave it the focus.
    if (evento->type() == QEvent::FocusIn) {
        if (auto* c = qobject_cast<QLineEdit*>(objeto))
            QTimer::singleShot(0, c, [c] { c->selectAll(); });
    }
    return QDialog::eventFilter(objeto, evento);
}

void frmLogin::tabOpcoes_Click()
{
    m_cmdConectar->setText(modSistema::ObterTexto(m_tabOpcoes->currentIndex() == 0 ? 171 : 399));
}

bool frmLogin::Validar()
{
    if (m_tabOpcoes->currentIndex() == 0) {
        const std::pair<QLineEdit*, int> caixas[] = {
            {m_txtUsuario, 298}, {m_txtSenha, 299}, {m_txtServidorFTP, 300}, {m_txtPastaFTP, 301}};
        for (const auto& [c, texto] : caixas) {
            if (c->text().trimmed().isEmpty()) {
                avisar(texto);
                c->setFocus();
                return false;
            }
        }
        return true;
    }
    const QString pasta = m_txtPasta->text();
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir()) {
        avisar(402);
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
        modSistema::ConfigUsuarioFTP = m_txtUsuario->text();
        modSistema::ConfigServidorFTP = m_txtServidorFTP->text();
        modSistema::ConfigPastaFTP = m_txtPastaFTP->text();
        modSistema::GravarIni(QStringLiteral("FTP User"), modSistema::ConfigUsuarioFTP);
        modSistema::GravarIni(QStringLiteral("FTP Server"), modSistema::ConfigServidorFTP);
        modSistema::GravarIni(QStringLiteral("FTP Folder"), modSistema::ConfigPastaFTP);
        m_tipo = QStringLiteral("FTP");
    } else {
        QString pasta = m_txtPasta->text();
        if (!pasta.endsWith(QLatin1Char('/')))
            pasta += QLatin1Char('/');
        m_txtPasta->setText(pasta);
        modSistema::ConfigPastaDownload = pasta;
        modSistema::GravarIni(QStringLiteral("Download Folder"), pasta);
        m_tipo = QStringLiteral("Pasta");
    }
    accept();
}

void frmLogin::cmdLocalizar_Click()
{
    QString pasta = Services::instance().folderName(modSistema::ObterTexto(401), modSistema::PastaLocal);
    if (pasta.isEmpty())
        return;
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    m_txtPasta->setText(pasta);
}
