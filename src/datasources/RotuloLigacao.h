#pragma once

#include <QLabel>
#include <QPoint>

// A label drawn as a link (blue, underlined, a pointing hand) that reports a click when the left
// button is released where it was pressed, and moves its window like the window's own
// background when the button is dragged instead.
class RotuloLigacao : public QLabel {
    Q_OBJECT
public:
    RotuloLigacao(const QString& nome, QWidget* dono);

signals:
    void clicado();

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    bool m_pressionado = false;
    QPoint m_inicio;
    QPoint m_deslocamento;
    bool m_movendo = false;
};
