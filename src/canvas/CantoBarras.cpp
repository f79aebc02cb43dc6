/*
 * Follows two scroll bars through an event filter and covers the square where they meet: a change
 * in either bar's place, size, visibility or stacking recomputes the corner from both.
 */
#include "canvas/CantoBarras.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

CantoBarras::CantoBarras(QScrollBar* horizontal, QScrollBar* vertical, QWidget* janela)
    : QWidget(janela), m_horizontal(horizontal), m_vertical(vertical)
{
    setObjectName(QStringLiteral("cantoBarras"));
    for (QScrollBar* barra : {m_horizontal, m_vertical})
        barra->installEventFilter(this);
    Acompanhar();
}

bool CantoBarras::eventFilter(QObject* alvo, QEvent* evento)
{
    switch (evento->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
        Acompanhar();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(alvo, evento);
}

void CantoBarras::Acompanhar()
{
    // Column and width come from the vertical bar, row and height from the horizontal one.
    setGeometry(m_vertical->x(), m_horizontal->y(), m_vertical->width(), m_horizontal->height());
    // isHidden ignores whether the window itself is on screen, so bars shown in a window not yet
    // open already count.
    setVisible(!m_horizontal->isHidden() && !m_vertical->isHidden());
    raise();
}

void CantoBarras::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    QStyleOption opcao;
    opcao.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelScrollAreaCorner, &opcao, &pintor, this);
}
