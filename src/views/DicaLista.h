#pragma once

class QEvent;
class QListWidget;
class QWidget;

// The tooltip of the filter lists: the full text of the entry under the mouse. Item texts come from
// the data, so they are shown as plain text whatever they hold.
namespace DicaLista {

// The entry of the list under a point given in twips of the list's entry area; -1 for none. Only the
// control named "lstItens" is tested, any other gives 0.
int ItemSobCursor(QWidget* lista, int x, int y);

// The list's tooltip becomes the text of entry indice, or the empty text for -1.
void Definir(QListWidget* lista, int indice);

// Shows the list's tooltip for a tooltip event of its entry area; true when the event was one.
bool Mostrar(QListWidget* lista, QEvent* evento);

} // namespace DicaLista
