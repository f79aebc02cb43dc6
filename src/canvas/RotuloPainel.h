#pragma once

#include <QLabel>

// The label of a dashboard's text, link text or shape. A text may hold 64 Ki characters, and Qt lays a label's whole
// text out at every paint, which for such a text takes longer than the window may go without answering. This label
// hands the painter only the characters that can show in the area being painted: the rows that reach into it, each
// of at most a character a pixel of the label's width (a wrapped text: its first rows' worth of characters; a line
// that is not wrapped, left-aligned: the start of each of its lines), so that the rows shown are those of the whole
// text. Any other text, and one that short, is painted by QLabel itself; text, size hint and all else are QLabel's.
class RotuloPainel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // What of the text can show in the area, in this label's geometry and font; the text itself when all of it can.
    QString TextoVisivel(const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* evento) override;
};
