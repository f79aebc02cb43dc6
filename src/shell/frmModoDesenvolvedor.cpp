#include "shell/frmModoDesenvolvedor.h"

#include "platform/TwipsPerPixel.h"
#include "shell/ShellResources.h"
#include "shell/WindowDragger.h"
#include "shell/WindowRegistry.h"
#include "shell/frmInicio.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

using platform::TwipsPerPixel;

namespace {

QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

QPixmap desenhar(const QString& recurso, QSize tamanho)
{
    QPixmap pixmap(tamanho);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(recurso).render(&painter);
    return pixmap;
}

} // namespace

frmModoDesenvolvedor::frmModoDesenvolvedor(QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::FramelessWindowHint)
{
    shell::CarregarRecursos();
    frmInicio::CarregarFiguras();
    setObjectName(QStringLiteral("frmModoDesenvolvedor"));
    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPointSizeF(9.75);
    setFont(fonte);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(twips(0, 0, 6030, 3840).size());
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmModoDesenvolvedor"));

    m_shpTitulo = new QWidget(this);
    m_shpTitulo->setObjectName(QStringLiteral("shpTitulo"));
    m_shpTitulo->setGeometry(twips(0, 0, 6255, 975));
    m_shpTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_picSubTitulo = new QLabel(this);
    m_picSubTitulo->setObjectName(QStringLiteral("picSubTitulo"));
    const QRect icone = twips(120, 0, 960, 960);
    m_picSubTitulo->setPixmap(desenhar(QStringLiteral(":/inicio/chave.svg"), icone.size()));
    m_picSubTitulo->setGeometry(icone);

    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    m_lblTitulo->setTextFormat(Qt::PlainText);
    m_lblTitulo->setGeometry(twips(1200, 240, 4695, 495));
    QFont fonteTitulo(QStringLiteral("Segoe UI"), 12);
    fonteTitulo.setBold(true);
    m_lblTitulo->setFont(fonteTitulo);
    QPalette pt = m_lblTitulo->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    m_lblTitulo->setPalette(pt);

    m_lblSenha = new QLabel(this);
    m_lblSenha->setObjectName(QStringLiteral("lblSenha"));
    m_lblSenha->setTextFormat(Qt::PlainText);
    m_lblSenha->setGeometry(twips(1440, 1200, 2760, 255));

    m_txtSenha = new QLineEdit(this);
    m_txtSenha->setObjectName(QStringLiteral("txtSenha"));
    m_txtSenha->setGeometry(twips(1440, 1560, 2760, 360));
    m_txtSenha->setEchoMode(QLineEdit::Password);
    // The mask character is "*", whatever the style's own choice.
    m_txtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    m_txtSenha->installEventFilter(this);

    m_picAjuda1 = new QLabel(this);
    m_picAjuda1->setObjectName(QStringLiteral("picAjuda1"));
    const QRect ajuda = twips(4320, 1620, 240, 240);
    m_picAjuda1->setPixmap(desenhar(QStringLiteral(":/inicio/dica.svg"), ajuda.size()));
    m_picAjuda1->setGeometry(ajuda);

    m_chkExibirSenha = new QCheckBox(this);
    m_chkExibirSenha->setObjectName(QStringLiteral("chkExibirSenha"));
    m_chkExibirSenha->setGeometry(twips(1440, 2040, 2760, 255));
    connect(m_chkExibirSenha, &QCheckBox::clicked, this, &frmModoDesenvolvedor::chkExibirSenha_Click,
            Qt::DirectConnection);

    m_shpRodape = new QWidget(this);
    m_shpRodape->setObjectName(QStringLiteral("shpRodape"));
    m_shpRodape->setGeometry(twips(0, 2760, 6255, 1095));

    m_cmdOK = new QPushButton(this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setGeometry(twips(3000, 3000, 1335, 615));
    m_cmdFechar = new QPushButton(this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(twips(4440, 3000, 1335, 615));
    // Enter is handled by the field itself; no button takes it over.
    m_cmdOK->setAutoDefault(false);
    m_cmdFechar->setAutoDefault(false);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmModoDesenvolvedor::cmdOK_Click, Qt::DirectConnection);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmModoDesenvolvedor::cmdFechar_Click, Qt::DirectConnection);

    m_shpTitulo->lower();
    m_shpRodape->lower();
    modSistema::CentralizarFormulario(this);
    modSistema::PintarTituloRodape(m_shpTitulo, m_shpRodape);
    new shell::WindowDragger(this);
    AplicarIdioma();
}

void frmModoDesenvolvedor::Mostrar()
{
    frmModoDesenvolvedor janela(frmPrincipal::Instancia());
    janela.exec();
}

void frmModoDesenvolvedor::AplicarIdioma()
{
    m_lblTitulo->setText(modSistema::ObterTexto(405));
    m_lblSenha->setText(modSistema::ObterTexto(168));
    m_picAjuda1->setToolTip(modSistema::ObterTexto(407));
    m_chkExibirSenha->setText(modSistema::ObterTexto(406));
    m_cmdOK->setText(modSistema::ObterTexto(89));
    m_cmdFechar->setText(modSistema::ObterTexto(250));
}

void frmModoDesenvolvedor::chkExibirSenha_Click()
{
    m_txtSenha->setEchoMode(m_chkExibirSenha->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    m_txtSenha->setFocus(Qt::OtherFocusReason);
    m_txtSenha->selectAll();
}

void frmModoDesenvolvedor::cmdOK_Click()
{
    modSistema::SenhaDesenvolvedor = m_txtSenha->text();
    accept();
}

void frmModoDesenvolvedor::cmdFechar_Click()
{
    reject();
    if (frmPrincipal* principal = frmPrincipal::Instancia())
        principal->activateWindow();
}

bool frmModoDesenvolvedor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtSenha) {
        if (event->type() == QEvent::KeyPress) {
            const auto* e = static_cast<QKeyEvent*>(event);
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                cmdOK_Click();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            m_txtSenha->selectAll();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmModoDesenvolvedor::keyPressEvent(QKeyEvent* event)
{
    // Escape is Cancel: the password stays as it was.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cmdFechar_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmModoDesenvolvedor::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmModoDesenvolvedor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_txtSenha->setFocus(Qt::ActiveWindowFocusReason);
}
