#pragma once

#include <QString>
#include <QtGlobal>

// Texts that come from a package, a cube or a source are shown as they stand. Qt reads a tooltip as rich
// text whenever it looks like markup (Qt::mightBeRichText), and rich text loads what its tags name: a
// picture from any file the user can read, a style sheet. So every tooltip the program sets or shows
// goes through tip() (tests/core/test_text_names.py refuses one that does not), and every label that
// shows such a text is given Qt::PlainText.
namespace platform::ShownText {

// The most characters a tip shows of its text, the longest line it shows, and the most lines.
constexpr qsizetype TipMaximo = 400;
constexpr qsizetype LinhaMaxima = 80;
constexpr qsizetype LinhasMaximas = 8;

// The tooltip that shows text as it stands, cut and wrapped as a tip must be to stay small beside the pointer:
// at most TipMaximo characters (an ellipsis after them when the text is longer), each run of line breaks (of any
// kind, with the blanks among them) folded into one and none at its ends, a run of more than LinhaMaxima
// characters without a blank broken by a line break, and at most LinhasMaximas lines as they show (a longer line
// wraps into several), the last with an ellipsis when lines were left out. A text Qt reads as plain and whose
// lines fit is returned as it is then (the empty text, no tip, included); otherwise one paragraph that keeps its
// blanks and line breaks, wraps its lines at blanks as Qt wraps a tip (at about LinhaMaxima characters), and
// escapes every character of the text, so that the only tag is the paragraph's own.
QString tip(const QString& text);

} // namespace platform::ShownText
