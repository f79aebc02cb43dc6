#pragma once

#include <QListWidget>

class QMimeData;

// A list box of the data-source designer. A drag source starts a drag of itself on every press;
// the drag carries the list's name, and the drop target decides what it means. A drop target
// reports the name of the list dropped on it. Presses, moves, releases, the delete keys and
// double-clicks are reported to the window, which owns what they do.
class ListaCampos : public QListWidget {
    Q_OBJECT
public:
    enum class Papel { Origem, Destino };

    ListaCampos(const QString& nome, Papel papel, QWidget* dono);

    // The name of the list a drag carries, or an empty text for any other drag.
    static QString OrigemDoArraste(const QMimeData* dados);
    // The key codes the lists treat as delete: 46 (Delete) and 110 (the keypad's decimal point).
    static constexpr int TeclaDelete = 46;
    static constexpr int TeclaDecimal = 110;

signals:
    void pressionado(const QPoint& ponto);
    void movido(const QPoint& ponto);
    void liberado();
    void soltado(const QString& origem);
    void teclaPressionada(int codigo);
    void duploClique();

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dragMoveEvent(QDragMoveEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;

private:
    void Arrastar();

    Papel m_papel;
};
