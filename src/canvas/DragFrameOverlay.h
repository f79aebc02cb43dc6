#pragma once

#include <QRect>
#include <QWidget>

// The frame that follows the mouse while an object is moved or resized: a see-through layer over
// the whole dashboard that lets every press through and paints only a 2-pixel frame, inverting
// what lies beneath it. Only the strips of the old and the new frame are repainted, so the
// objects under it are neither moved nor redrawn until the drop.
class DragFrameOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DragFrameOverlay(QWidget* parent);

    // The frame in screen pixels; its edges may be crossed (drawn normalised).
    QRect Moldura() const { return m_moldura; }
    void MostrarMoldura(const QRect& molduraGlobal);
    void EsconderMoldura();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The strips a frame covers, in this widget's coordinates.
    QRegion Faixas(const QRect& molduraGlobal) const;

    QRect m_moldura;
};
