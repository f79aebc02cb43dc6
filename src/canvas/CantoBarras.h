#pragma once

#include <QWidget>

class QScrollBar;

// The square between a window's two scroll bars, which they leave uncovered: painted as a scroll area paints its
// corner, and kept in place, shown exactly while both bars are, and above the objects whenever the bars are raised,
// so that nothing of the dashboard shows through it.
class CantoBarras : public QWidget {
    Q_OBJECT
public:
    CantoBarras(QScrollBar* horizontal, QScrollBar* vertical, QWidget* janela);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void Acompanhar();

    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
};
