#include "views/DicaLista.h"

#include "platform/TwipsPerPixel.h"

#include <QHelpEvent>
#include <QListWidget>
#include <QTextDocument>
#include <QToolTip>

namespace DicaLista {

int ItemSobCursor(QWidget* lista, int x, int y)
{
    auto* itens = qobject_cast<QListWidget*>(lista);
    if (!itens || lista->objectName() != QLatin1String("lstItens"))
        return 0;
    const QPoint ponto(x / platform::TwipsPerPixel::x(), y / platform::TwipsPerPixel::y());
    const int linha = itens->indexAt(ponto).row();
    return linha > itens->count() - 1 ? -1 : linha;
}

void Definir(QListWidget* lista, int indice)
{
    const QListWidgetItem* item = indice < 0 ? nullptr : lista->item(indice);
    // A tooltip is read as rich text when it looks like it; the entry's text is made one that says
    // exactly what the entry holds.
    lista->setToolTip(item && !item->text().isEmpty() ? Qt::convertFromPlainText(item->text(), Qt::WhiteSpaceNoWrap)
                                                      : QString());
}

bool Mostrar(QListWidget* lista, QEvent* evento)
{
    if (evento->type() != QEvent::ToolTip)
        return false;
    const auto* ajuda = static_cast<QHelpEvent*>(evento);
    if (lista->toolTip().isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(ajuda->globalPos(), lista->toolTip(), lista->viewport());
    return true;
}

} // namespace DicaLista
