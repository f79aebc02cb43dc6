#pragma once

#include <QtGlobal>

class QWidget;

// A rectangle of four edges in whatever unit its user puts in: twips of a window's client area,
// or screen pixels while a drag is under way.
class CRect {
public:
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;

    qint32 Width() const { return Right - Left; }
    void setWidth(qint32 novaLargura) { Right = Left + novaLargura; }
    qint32 Height() const { return Bottom - Top; }
    void setHeight(qint32 novaAltura) { Bottom = Top + novaAltura; }

    // The control's place in twips of its container's client area.
    void SetRectToCtrl(const QWidget* controle);
    // Normalises, then places the control at the rectangle (twips) in one move.
    void SetCtrlToRect(QWidget* controle);
    // From twips of the control's container to screen pixels, and back.
    void TwipsToScreen(const QWidget* controle);
    void ScreenToTwips(const QWidget* controle);
    // Swaps edges so that Left <= Right and Top <= Bottom.
    void NormalizeRect();
    bool PtInRect(float x, float y) const;
};
