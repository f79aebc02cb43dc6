#pragma once

#include <QStyledItemDelegate>

namespace pivotgrid {

// The delegate of a list of a cube's items or a package's names: each text is measured and painted as one line
// shows it (platform::ShownLine), while the list keeps it whole for what reads it. An item's text may hold tens of
// thousands of characters, and the view lays out all it is handed whenever it sizes or paints a row.
class LineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace pivotgrid
