#pragma once

#include <QAbstractButton>

namespace shell {

// The tab of a collapsed docking pane: the pane's title written along the window's edge.
class SideTab : public QAbstractButton {
    Q_OBJECT
public:
    explicit SideTab(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_sobre = false;
};

} // namespace shell
