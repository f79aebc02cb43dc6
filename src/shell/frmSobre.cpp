/*
 * Lays out a modal dialog at fixed twip positions, fills its labels with texts in the current
 * language, and turns two of them into clickable links. The constructor creates the labels first
 * and then calls AplicarIdioma, which writes into them. The links have no click signal of their
 * own: the event filter recognises a click and calls the handler that passes a mail or web address
 * to the platform services. Painting and events that are not handled here go on to FramedDialog.
 */
#include "shell/frmSobre.h"

#include "platform/Services.h"
#include "shell/frmInicio.h"
#include "ui/IMainWindow.h"
#include "ui/ImagemSvg.h"
#include "ui/modSistema.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

frmSobre::frmSobre(QWidget* dono)
    : shell::FramedDialog(dono, {.name = QStringLiteral("frmSobre"),
                                 .width = 7365,
                                 .height = 5760,
                                 .emblem = QStringLiteral(":/inicio/sobre.svg"),
                                 .font = fontOf(QStringLiteral("Tahoma"), 9.75)})
{
    // Enter closes the window.
    cmdFechar()->setAutoDefault(true);

    // Arguments are left, top, width and height: at 15 twips per pixel, 2655 by 720 gives 177 by
    // 48 pixels.
    m_picLogo = figura(QStringLiteral("picLogo"), QStringLiteral(":/icons/logo.svg"), twips(240, 1320, 2655, 720));
    // The version, copyright and rights lines take the width their texts need.
    m_lblVersao = rotulo(QStringLiteral("lblVersao"), 3120, 1200, 3960, 255);
    m_lblDesenvolvimento = rotulo(QStringLiteral("lblDesenvolvimento"), 3120, 1560, 3960, 255);
    m_lblDireitos = rotulo(QStringLiteral("lblDireitos"), 3120, 1920, 3960, 255);

    QFont fonteLink = fontOf(QStringLiteral("Segoe UI"), 9.75);
    fonteLink.setUnderline(true);
    // Zero width and height are placeholders; AplicarIdioma sizes both links to their texts.
    m_lblFaleConosco = rotulo(QStringLiteral("lblFaleConosco"), 3120, 2520, 0, 0);
    m_lblSite = rotulo(QStringLiteral("lblSite"), 3120, 2880, 0, 0);
    for (QLabel* link : {m_lblFaleConosco, m_lblSite}) {
        link->setFont(fonteLink);
        QPalette pl = link->palette();
        pl.setColor(QPalette::WindowText, QColor(0, 0, 255));
        link->setPalette(pl);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }

    m_picLogo1 = figura(QStringLiteral("picLogo1"), QStringLiteral(":/inicio/marca.svg"),
                        twips(2557, 3720, 2250, 660));
    // Must stay last, since it writes to labels created above. Called from a constructor, it runs
    // this class's version even for a derived object.
    AplicarIdioma();
}

QLabel* frmSobre::figura(const QString& nome, const QString& recurso, const QRect& lugar)
{
    auto* l = new QLabel(this);
    l->setObjectName(nome);
    // Rendered at the label's own pixel size, so the picture needs no scaling.
    l->setPixmap(ImagemSvg::Desenhar(recurso, lugar.size()));
    l->setGeometry(lugar);
    return l;
}

QLabel* frmSobre::rotulo(const QString& nome, int esquerda, int topo, int largura, int altura)
{
    auto* l = new QLabel(this);
    l->setObjectName(nome);
    // Keeps QLabel from interpreting a text that looks like HTML as markup.
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(twips(esquerda, topo, largura, altura));
    return l;
}

void frmSobre::Mostrar()
{
    // The dialog can live on the stack because exec returns only once it has closed; its labels
    // are destroyed with it.
    frmSobre janela(shell::IMainWindow::Instancia());
    janela.exec();
}

void frmSobre::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    lblTitulo()->setText(modSistema::ObterTexto(Texto::Sobre) + QLatin1Char(' ') + modSistema::Secao);
    m_lblVersao->setText(modSistema::ObterTexto(Texto::Versao) + QStringLiteral(": ") + modSistema::VersaoPrograma());
    m_lblDesenvolvimento->setText(modSistema::ObterTexto(Texto::Copyright));
    m_lblDireitos->setText(modSistema::ObterTexto(Texto::TodosDireitosReservados));
    m_lblFaleConosco->setText(modSistema::ObterTexto(Texto::EntrarEmContato));
    // Refitted at each language change, so the clickable area matches the new text.
    m_lblFaleConosco->adjustSize();
    m_lblSite->setText(modSistema::ObterTexto(Texto::VisitarSitio));
    m_lblSite->adjustSize();
}

void frmSobre::lblFaleConosco_Click()
{
    platform::Services::instance().openUrl(QUrl(QStringLiteral("mailto:") + frmInicio::EmailContato
                                                + QStringLiteral("?subject=") + modSistema::Secao
                                                + QStringLiteral("&body=")));
}

void frmSobre::lblSite_Click()
{
    platform::Services::instance().openUrl(QUrl(frmInicio::EnderecoSite));
}

void frmSobre::cmdFechar_Click()
{
    accept();
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->activateWindow();
}

bool frmSobre::eventFilter(QObject* watched, QEvent* event)
{
    // The links act on a left click and are not handles for moving the window.
    if (watched == m_lblFaleConosco || watched == m_lblSite) {
        // A consumed left press never reaches the base filter; other buttons go on to the label.
        if (event->type() == QEvent::MouseButtonPress)
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            // Qt sends the release to the label that was pressed even if the pointer has left it,
            // so dragging off before letting go cancels the click.
            if (e->button() != Qt::LeftButton || !static_cast<QWidget*>(watched)->rect().contains(e->position().toPoint()))
                return false;
            if (watched == m_lblFaleConosco)
                lblFaleConosco_Click();
            else
                lblSite_Click();
            return true;
        }
    }
    return FramedDialog::eventFilter(watched, event);
}

void frmSobre::paintEvent(QPaintEvent* event)
{
    // The base paints first; otherwise its drawing could cover the line.
    FramedDialog::paintEvent(event);
    // The separator line.
    QPainter painter(this);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    // Only the corner points count, so the zero sizes are harmless.
    painter.drawLine(twips(240, 3480, 0, 0).topLeft(), twips(7080, 3480, 0, 0).topLeft());
}
