#include "shell/frmSobre.h"

#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "shell/ShellResources.h"
#include "shell/WindowDragger.h"
#include "shell/WindowRegistry.h"
#include "shell/frmInicio.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QUrl>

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

QLabel* figura(QWidget* dono, const QString& nome, const QString& recurso, const QRect& lugar)
{
    auto* l = new QLabel(dono);
    l->setObjectName(nome);
    l->setPixmap(desenhar(recurso, lugar.size()));
    l->setGeometry(lugar);
    return l;
}

} // namespace

frmSobre::frmSobre(QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::FramelessWindowHint)
{
    shell::CarregarRecursos();
    frmInicio::CarregarFiguras();
    setObjectName(QStringLiteral("frmSobre"));
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSizeF(9.75);
    setFont(fonte);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(twips(0, 0, 7365, 5760).size());
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmSobre"));

    m_shpTitulo = new QWidget(this);
    m_shpTitulo->setObjectName(QStringLiteral("shpTitulo"));
    m_shpTitulo->setGeometry(twips(0, 0, 8775, 975));
    m_shpTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picSubTitulo = figura(this, QStringLiteral("picSubTitulo"), QStringLiteral(":/inicio/sobre.svg"),
                            twips(120, 0, 960, 960));

    m_lblTitulo = rotulo(QStringLiteral("lblTitulo"), 1200, 240, 6015, 495);
    QFont fonteTitulo(QStringLiteral("Segoe UI"), 12);
    fonteTitulo.setBold(true);
    m_lblTitulo->setFont(fonteTitulo);
    QPalette pt = m_lblTitulo->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    m_lblTitulo->setPalette(pt);

    m_picLogo = figura(this, QStringLiteral("picLogo"), QStringLiteral(":/icons/logo.svg"), twips(240, 1320, 2655, 720));
    // The version, copyright and rights lines take the width their texts need.
    m_lblVersao = rotulo(QStringLiteral("lblVersao"), 3120, 1200, 3960, 255);
    m_lblDesenvolvimento = rotulo(QStringLiteral("lblDesenvolvimento"), 3120, 1560, 3960, 255);
    m_lblDireitos = rotulo(QStringLiteral("lblDireitos"), 3120, 1920, 3960, 255);

    QFont fonteLink(QStringLiteral("Segoe UI"));
    fonteLink.setPointSizeF(9.75);
    fonteLink.setUnderline(true);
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

    m_picLogo1 = figura(this, QStringLiteral("picLogo1"), QStringLiteral(":/inicio/marca.svg"),
                        twips(2557, 3720, 2250, 660));

    m_shpRodape = new QWidget(this);
    m_shpRodape->setObjectName(QStringLiteral("shpRodape"));
    m_shpRodape->setGeometry(twips(0, 4680, 8775, 1095));

    m_cmdFechar = new QPushButton(this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(twips(5760, 4920, 1335, 615));
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmSobre::cmdFechar_Click, Qt::DirectConnection);

    m_shpTitulo->lower();
    m_shpRodape->lower();
    modSistema::CentralizarFormulario(this);
    modSistema::PintarTituloRodape(m_shpTitulo, m_shpRodape);
    new shell::WindowDragger(this);
    AplicarIdioma();
}

QLabel* frmSobre::rotulo(const QString& nome, int esquerda, int topo, int largura, int altura)
{
    auto* l = new QLabel(this);
    l->setObjectName(nome);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(twips(esquerda, topo, largura, altura));
    return l;
}

void frmSobre::Mostrar()
{
    frmSobre janela(frmPrincipal::Instancia());
    janela.exec();
}

void frmSobre::AplicarIdioma()
{
    m_lblTitulo->setText(modSistema::ObterTexto(24) + QLatin1Char(' ') + modSistema::Secao);
    m_lblVersao->setText(modSistema::ObterTexto(7) + QStringLiteral(": ") + modSistema::VersaoPrograma());
    m_lblDesenvolvimento->setText(modSistema::ObterTexto(5));
    m_lblDireitos->setText(modSistema::ObterTexto(6));
    m_lblFaleConosco->setText(modSistema::ObterTexto(12));
    m_lblFaleConosco->adjustSize();
    m_lblSite->setText(modSistema::ObterTexto(13));
    m_lblSite->adjustSize();
    m_cmdFechar->setText(modSistema::ObterTexto(29));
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
    if (frmPrincipal* principal = frmPrincipal::Instancia())
        principal->activateWindow();
}

bool frmSobre::eventFilter(QObject* watched, QEvent* event)
{
    // The links act on a left click and are not handles for moving the window.
    if (watched == m_lblFaleConosco || watched == m_lblSite) {
        if (event->type() == QEvent::MouseButtonPress)
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton || !static_cast<QWidget*>(watched)->rect().contains(e->position().toPoint()))
                return false;
            if (watched == m_lblFaleConosco)
                lblFaleConosco_Click();
            else
                lblSite_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSobre::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // The separator line, and the thin fixed border of a window without a title bar.
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawLine(twips(240, 3480, 0, 0).topLeft(), twips(7080, 3480, 0, 0).topLeft());
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
