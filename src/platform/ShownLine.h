#pragma once

#include <QString>
#include <QtGlobal>

// A name, a caption or an item's text from a package or a cube is shown on one line: a tree's node, a tab, a menu
// entry, a chart's label. Such a text may hold tens of thousands of characters, and every place that measures or
// paints it lays out all it is handed; no line of the screen shows more than a few hundred of them.
namespace platform::ShownLine {

// The most characters a line shows of a text.
constexpr qsizetype Maximo = 512;

// The text as a line shows it: the whole text when it has at most Maximo characters, else its first Maximo (a
// surrogate pair is never split) and an ellipsis.
QString cut(const QString& text);

} // namespace platform::ShownLine
