#pragma once

#include <QString>

// Texts that come from a package, a cube or a source are shown as they stand. Qt reads a tooltip as rich
// text whenever it looks like markup (Qt::mightBeRichText), and rich text loads what its tags name: a
// picture from any file the user can read, a style sheet. So every tooltip the program sets or shows
// goes through tip() (tests/core/test_text_names.py refuses one that does not), and every label that
// shows such a text is given Qt::PlainText.
namespace platform::ShownText {

// The tooltip that shows text exactly: the text itself when Qt reads it as plain text (the empty text, no
// tip, included); otherwise one paragraph that keeps its blanks and line breaks, every character of the
// text escaped, so that the only tag is the paragraph's own.
QString tip(const QString& text);

} // namespace platform::ShownText
