/*
 * The base class fills the option first; its text is then cut before anything uses it.
 */
#include "pivotgrid/LineDelegate.h"

#include "platform/ShownLine.h"

namespace pivotgrid {

void LineDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = platform::ShownLine::cut(option->text);
}

} // namespace pivotgrid
