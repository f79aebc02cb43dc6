/*
 * Holds one rectangle and converts it in place between twips of a control's container and screen
 * pixels. The same four fields carry either unit and nothing records which, so callers must pair
 * the calls: SetRectToCtrl then TwipsToScreen to begin a drag, ScreenToTwips then SetCtrlToRect to
 * end it.
 */
#include "canvas/CRect.h"

#include "platform/TwipsPerPixel.h"
#include "platform/VbCompat.h"

#include <QPoint>
#include <QWidget>

#include <utility>

using platform::TwipsPerPixel;

namespace {

// A control without a parent serves as its own reference for the mapping.
QWidget* recipiente(const QWidget* controle)
{
    return controle->parentWidget() ? controle->parentWidget() : const_cast<QWidget*>(controle);
}

qint32 paraPixels(qint32 twips, int razao)
{
    return static_cast<qint32>(platform::VbCompat::Round(double(twips) / razao));
}

} // namespace

void CRect::SetRectToCtrl(const QWidget* controle)
{
    Left = TwipsPerPixel::toTwipsX(controle->x());
    Top = TwipsPerPixel::toTwipsY(controle->y());
    Right = Left + TwipsPerPixel::toTwipsX(controle->width());
    Bottom = Top + TwipsPerPixel::toTwipsY(controle->height());
}

void CRect::SetCtrlToRect(QWidget* controle)
{
    NormalizeRect();
    controle->setGeometry(TwipsPerPixel::toPixelsX(Left), TwipsPerPixel::toPixelsY(Top),
                          TwipsPerPixel::toPixelsX(Width()), TwipsPerPixel::toPixelsY(Height()));
}

void CRect::TwipsToScreen(const QWidget* controle)
{
    const QWidget* janela = recipiente(controle);
    const QPoint a = janela->mapToGlobal(QPoint(paraPixels(Left, TwipsPerPixel::x()), paraPixels(Top, TwipsPerPixel::y())));
    const QPoint b = janela->mapToGlobal(QPoint(paraPixels(Right, TwipsPerPixel::x()), paraPixels(Bottom, TwipsPerPixel::y())));
    Left = a.x();
    Top = a.y();
    Right = b.x();
    Bottom = b.y();
}

void CRect::ScreenToTwips(const QWidget* controle)
{
    const QWidget* janela = recipiente(controle);
    const QPoint a = janela->mapFromGlobal(QPoint(Left, Top));
    const QPoint b = janela->mapFromGlobal(QPoint(Right, Bottom));
    Left = TwipsPerPixel::toTwipsX(a.x());
    Top = TwipsPerPixel::toTwipsY(a.y());
    Right = TwipsPerPixel::toTwipsX(b.x());
    Bottom = TwipsPerPixel::toTwipsY(b.y());
}

void CRect::NormalizeRect()
{
    if (Right < Left)
        std::swap(Left, Right);
    if (Bottom < Top)
        std::swap(Top, Bottom);
}

// Right and Bottom lie outside: with Left 0 and Right 100, x = 0 is in and x = 100 is not. Crossed
// edges hold no point.
bool CRect::PtInRect(float x, float y) const
{
    return Left <= x && x < Right && Top <= y && y < Bottom;
}
