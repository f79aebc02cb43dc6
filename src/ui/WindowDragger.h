#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace shell {

// Moves a window without a title bar when the left button is held down on its background or on a
// part that leaves the mouse to it (labels, bands, pictures): through the window system's own move
// where it offers one, by following the mouse otherwise.
class WindowDragger : public QObject {
    Q_OBJECT
public:
    explicit WindowDragger(QWidget* janela);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_janela;
    QPoint m_deslocamento;
    bool m_arrastando = false;
};

} // namespace shell
