/*
 * Draws the drag frame as an inverting layer stretched over its parent. MostrarMoldura stores the
 * frame in screen pixels and schedules repainting, Faixas turns it into four strips in widget
 * coordinates, and paintEvent inverts them.
 */
#include "canvas/DragFrameOverlay.h"

#include <QPainter>
#include <QPaintEvent>

namespace {
constexpr int Espessura = 2;
}

DragFrameOverlay::DragFrameOverlay(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DragFrameOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void DragFrameOverlay::MostrarMoldura(const QRect& molduraGlobal)
{
    QWidget* janela = parentWidget();
    // The old strips are taken before m_moldura is overwritten; otherwise the previous frame would
    // stay on screen.
    QRegion sujo = isVisible() ? Faixas(m_moldura) : QRegion();
    m_moldura = molduraGlobal;
    if (!isVisible() || geometry() != janela->rect()) {
        setGeometry(janela->rect());
        raise();
        show();
        update();
        return;
    }
    sujo += Faixas(m_moldura);
    update(sujo);
}

void DragFrameOverlay::EsconderMoldura()
{
    m_moldura = QRect();
    hide();
}

QRegion DragFrameOverlay::Faixas(const QRect& molduraGlobal) const
{
    if (molduraGlobal.isNull())
        return {};
    const QRect r(mapFromGlobal(molduraGlobal.topLeft()), molduraGlobal.size());
    QRegion faixas;
    faixas += QRect(r.left(), r.top(), r.width(), Espessura);
    // QRect::bottom() is the last row inside, hence the + 1: top 0 and height 10 give bottom 9, so
    // the strip starts at 8 and covers rows 8 and 9.
    faixas += QRect(r.left(), r.bottom() + 1 - Espessura, r.width(), Espessura);
    faixas += QRect(r.left(), r.top(), Espessura, r.height());
    faixas += QRect(r.right() + 1 - Espessura, r.top(), Espessura, r.height());
    return faixas;
}

void DragFrameOverlay::paintEvent(QPaintEvent* event)
{
    // Each strip is inverted once (the region merges where they meet), so the frame shows on any
    // background, as the inverted frame of the classic desktop did.
    const QRegion faixas = Faixas(m_moldura).intersected(event->region());
    if (faixas.isEmpty())
        return;
    QPainter p(this);
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    // NotDestination ignores the source, so black has no effect on the result.
    for (const QRect& faixa : faixas)
        p.fillRect(faixa, Qt::black);
}
