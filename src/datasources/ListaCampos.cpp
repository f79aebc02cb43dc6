/*
 * Reports a list's mouse, key and drop events to the window as signals, letting QListWidget handle
 * the mouse events first. A press on an Origem list runs a drag that carries the list's objectName
 * under a format of its own. A Destino list reads that name back through OrigemDoArraste and emits
 * it with soltado. The name is all that links the two ends, so lists that must be told apart need
 * different names.
 */
#include "datasources/ListaCampos.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>

namespace {

const QString kFormato = QStringLiteral("application/x-lumetra-lista");

} // namespace

ListaCampos::ListaCampos(const QString& nome, Papel papel, QWidget* dono)
    : QListWidget(dono)
    , m_papel(papel)
{
    setObjectName(nome);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own item drag stays off, because Arrastar starts the drag from the press.
    setDragEnabled(false);
    // Moves without a button reach the window too (tooltips of the item under the pointer).
    setMouseTracking(true);
    // A scroll area gets its mouse and drop events through the viewport, so tracking and drops are
    // enabled there too.
    viewport()->setMouseTracking(true);
    if (m_papel == Papel::Destino) {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
    }
}

QString ListaCampos::OrigemDoArraste(const QMimeData* dados)
{
    // A drag without this format, such as text from another program, gives an empty name, which
    // the drag and drop handlers take as a refusal.
    return dados && dados->hasFormat(kFormato) ? QString::fromUtf8(dados->data(kFormato)) : QString();
}

void ListaCampos::mousePressEvent(QMouseEvent* evento)
{
    // The list selects the item under a left press first, so the drag carries it.
    QListWidget::mousePressEvent(evento);
    emit pressionado(evento->position().toPoint());
    // Comes last because the drag's exec returns only when the drag has ended; pressionado has
    // gone out by then.
    if (m_papel == Papel::Origem)
        Arrastar();
}

void ListaCampos::Arrastar()
{
    // The drag takes ownership of the data in setMimeData, so only the drag is released below,
    // after exec has returned.
    auto* dados = new QMimeData;
    dados->setData(kFormato, objectName().toUtf8());
    auto* arraste = new QDrag(this);
    arraste->setMimeData(dados);
    arraste->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24));
    arraste->exec(Qt::CopyAction);
    arraste->deleteLater();
}

void ListaCampos::mouseMoveEvent(QMouseEvent* evento)
{
    QListWidget::mouseMoveEvent(evento);
    emit movido(evento->position().toPoint());
}

void ListaCampos::mouseReleaseEvent(QMouseEvent* evento)
{
    QListWidget::mouseReleaseEvent(evento);
    emit liberado();
}

void ListaCampos::mouseDoubleClickEvent(QMouseEvent* evento)
{
    QListWidget::mouseDoubleClickEvent(evento);
    emit duploClique();
}

void ListaCampos::keyPressEvent(QKeyEvent* evento)
{
    // The keypad's decimal key arrives as a period or a comma, depending on the keyboard layout.
    // The same characters from the main keys go on to the list's own handling.
    const bool teclado = evento->modifiers() & Qt::KeypadModifier;
    if (evento->key() == Qt::Key_Delete)
        emit teclaPressionada(TeclaDelete);
    else if (teclado && (evento->key() == Qt::Key_Period || evento->key() == Qt::Key_Comma))
        emit teclaPressionada(TeclaDecimal);
    else
        QListWidget::keyPressEvent(evento);
}

void ListaCampos::dragEnterEvent(QDragEnterEvent* evento)
{
    if (OrigemDoArraste(evento->mimeData()).isEmpty())
        evento->ignore();
    else
        evento->acceptProposedAction();
}

void ListaCampos::dragMoveEvent(QDragMoveEvent* evento)
{
    if (OrigemDoArraste(evento->mimeData()).isEmpty())
        evento->ignore();
    else
        evento->acceptProposedAction();
}

void ListaCampos::dropEvent(QDropEvent* evento)
{
    const QString origem = OrigemDoArraste(evento->mimeData());
    if (origem.isEmpty()) {
        evento->ignore();
        return;
    }
    evento->acceptProposedAction();
    // The list's items are not changed here; that is left to whoever receives the signal.
    emit soltado(origem);
}
