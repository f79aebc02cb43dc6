/*
 * Paints each cell as a push button and turns a left click on it into a signal, with no real
 * widget per row.
 */
#include "refresh/DelegadoBotaoExecutar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

DelegadoBotaoExecutar::DelegadoBotaoExecutar(QObject* dono)
    : QStyledItemDelegate(dono)
{
}

void DelegadoBotaoExecutar::paint(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex&) const
{
    QStyleOptionButton botao;
    // Leaves one pixel free on each side, so the buttons of neighbouring cells do not touch.
    botao.rect = opcao.rect.adjusted(1, 1, -1, -1);
    botao.text = m_texto;
    botao.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = opcao.widget;
    QStyle* estilo = widget ? widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_PushButton, &botao, pintor, widget);
}

QWidget* DelegadoBotaoExecutar::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Without an editor the view has nothing to open, which keeps the cell from being edited.
    return nullptr;
}

bool DelegadoBotaoExecutar::editorEvent(QEvent* evento, QAbstractItemModel*, const QStyleOptionViewItem& opcao,
                                        const QModelIndex& indice)
{
    if (evento->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(evento);
    // The release must fall inside the cell; returning false leaves the event to the view's usual
    // handling.
    if (mouse->button() != Qt::LeftButton || !opcao.rect.contains(mouse->position().toPoint()))
        return false;
    emit botaoClicado(indice);
    return true;
}
