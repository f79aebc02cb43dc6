#pragma once

#include <QObject>
#include <QString>

namespace pivot {

// A font description shared by reference between the cube and whoever reads it: changing the object
// read from a cube changes that cube's font. The widget turns it into a QFont when it paints.
class PivotFont : public QObject {
    Q_OBJECT
public:
    explicit PivotFont(QObject* parent = nullptr) : QObject(parent) {}

    QString Name() const { return m_name; }
    void setName(const QString& v);
    double Size() const { return m_size; }
    void setSize(double v);
    bool Bold() const { return m_bold; }
    void setBold(bool v);
    bool Italic() const { return m_italic; }
    void setItalic(bool v);
    bool Underline() const { return m_underline; }
    void setUnderline(bool v);
    bool Strikethrough() const { return m_strikethrough; }
    void setStrikethrough(bool v);

    bool operator==(const PivotFont& o) const;

signals:
    void changed();

private:
    QString m_name = QStringLiteral("Sans Serif");
    double m_size = 8.25;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikethrough = false;
};

} // namespace pivot
