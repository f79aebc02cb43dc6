/*
 * Builds and manages the single busy window, with its picture, message and Cancel button laid out
 * in twips and converted to pixels. Carregar creates it on demand, and the static QPointer empties
 * itself when the window is deleted, whether by Descarregar, by closing or by its owner.
 * Cancelling sets a shared flag and closes the window.
 */
#include "ui/frmProcessando.h"

#include "platform/TwipsPerPixel.h"
#include "ui/ImagemSvg.h"
#include "ui/ProgramResources.h"
#include "ui/WindowDragger.h"
#include "ui/WindowRegistry.h"
#include "ui/modSistema.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

using platform::TwipsPerPixel;

QPointer<frmProcessando> frmProcessando::s_instancia;

namespace {

QPoint emPixels(int x, int y)
{
    return QPoint(TwipsPerPixel::toPixelsX(x), TwipsPerPixel::toPixelsY(y));
}

QSize emPixels(QSize twips)
{
    return QSize(TwipsPerPixel::toPixelsX(twips.width()), TwipsPerPixel::toPixelsY(twips.height()));
}

} // namespace

frmProcessando* frmProcessando::Carregar(QWidget* dono)
{
    // The owner counts only when the window is created; a later call with another one returns the
    // existing window with its owner unchanged.
    if (!s_instancia)
        s_instancia = new frmProcessando(dono);
    return s_instancia;
}

frmProcessando* frmProcessando::Instancia()
{
    return s_instancia;
}

bool frmProcessando::Visivel()
{
    return s_instancia && s_instancia->isVisible();
}

void frmProcessando::Descarregar()
{
    // Deleting null does nothing, so this may be called with no window loaded.
    delete s_instancia.data();
}

frmProcessando::frmProcessando(QWidget* dono)
    // A tool window stays above its owner and has no taskbar button.
    : QWidget(dono, Qt::Tool | Qt::FramelessWindowHint)
{
    shell::CarregarRecursos();
    setObjectName(QStringLiteral("frmProcessando"));
    // close() deletes the window later, from the event loop, so the Cancel handler can close it
    // while the button's click is still being handled.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(emPixels(QSize(5805, 1935)));
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmProcessando"));

    m_picAmpulheta = new QLabel(this);
    m_picAmpulheta->setObjectName(QStringLiteral("picAmpulheta"));
    const QSize arte = emPixels(QSize(1440, 1440));
    m_picAmpulheta->setPixmap(ImagemSvg::Desenhar(QStringLiteral(":/icons/ampulheta.svg"), arte));
    m_picAmpulheta->setGeometry(QRect(emPixels(240, 240), arte));

    m_lblMensagem = new QLabel(this);
    m_lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    m_lblMensagem->setTextFormat(Qt::PlainText);
    m_lblMensagem->setAttribute(Qt::WA_TranslucentBackground);
    m_lblMensagem->move(emPixels(2040, 840));

    m_cmdCancelar = new QPushButton(this);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    connect(m_cmdCancelar, &QPushButton::clicked, this, &frmProcessando::cmdCancelar_Click, Qt::DirectConnection);

    // The dragger becomes a child of this window, which deletes it, so no pointer is kept.
    new shell::WindowDragger(this);
    // Centring needs the final size, so it comes after setFixedSize.
    modSistema::CentralizarFormulario(this);
    AplicarIdioma();
}

frmProcessando::~frmProcessando() = default;

// Can run again on the live window: each text is set before its widget is measured, since
// adjustSize() and sizeHint() depend on it.
void frmProcessando::AplicarIdioma()
{
    m_lblMensagem->setText(modSistema::ObterTexto(Texto::ProcessandoAguarde));
    m_lblMensagem->adjustSize();
    m_cmdCancelar->setText(modSistema::ObterTexto(Texto::Cancelar));
    // The button keeps its right edge and grows when its caption needs more room than designed.
    const QRect projeto(emPixels(4680, 1320), emPixels(QSize(975, 495)));
    const int largura = qMax(projeto.width(), m_cmdCancelar->sizeHint().width());
    // QRect::right() is one pixel short of the true edge, hence the + 1. At 15 twips per pixel the
    // design is x 312, width 65, edge 377; a caption needing 90 moves x to 287.
    m_cmdCancelar->setGeometry(projeto.right() + 1 - largura, projeto.y(), largura, projeto.height());
}

void frmProcessando::paintEvent(QPaintEvent*)
{
    // The thin fixed border of a window without a title bar.
    QPainter painter(this);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    // A one-pixel outline reaches one pixel past its rectangle, so without the shrink the right
    // and bottom lines would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmProcessando::cmdCancelar_Click()
{
    // Set before closing, so that code run by close() already sees the cancellation.
    modSistema::CancelarDownload = true;
    close();
}
