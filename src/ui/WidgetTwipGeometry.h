#pragma once

#include "ui/TwipGeometry.h"

#include <QPointer>
#include <QWidget>

namespace shell {

// A widget's geometry in twips: a child's geometry in its parent, a window's frame on the screen.
// A destroyed widget throws platform::RuntimeError (object required).
class WidgetTwipGeometry : public TwipGeometry {
public:
    explicit WidgetTwipGeometry(QWidget* widget);

    int left() const override;
    int top() const override;
    int width() const override;
    int height() const override;
    void setLeft(int twips) override;
    void setTop(int twips) override;
    void setWidth(int twips) override;
    void setHeight(int twips) override;

private:
    QWidget* widget() const;
    QRect outer() const;

    QPointer<QWidget> m_widget;
};

} // namespace shell
