#pragma once

#include <QFrame>

#include <functional>

namespace pivotcontrol {

// The control's frame surface: a white box that hands its paint (after drawing its own border) and its
// mouse presses to the control that owns it.
class PictureBox : public QFrame {
public:
    explicit PictureBox(QWidget* parent = nullptr);

    std::function<void(QPainter&)> onPaint;
    std::function<void(QMouseEvent*, bool down)> onMouse;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace pivotcontrol
