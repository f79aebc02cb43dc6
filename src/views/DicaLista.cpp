#include "views/DicaLista.h"

#include "platform/ShownText.h"
#include "platform/TwipsPerPixel.h"

#include <QHelpEvent>
#include <QListWidget>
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
    lista->setToolTip(platform::ShownText::tip(item ? item->text() : QString()));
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
