/*
 * Passes every font setter through one helper, so changed() fires once per real change and not for
 * a repeated value.
 */
#include "pivot/PivotFont.h"

namespace pivot {

namespace {
template <typename T>
void assign(PivotFont* f, T& member, const T& v)
{
    if (member == v)
        return;
    member = v;
    // Emitted after the store, so a directly connected slot already reads the new value.
    emit f->changed();
}
} // namespace

void PivotFont::setName(const QString& v) { assign(this, m_name, v); }
void PivotFont::setSize(double v) { assign(this, m_size, v); }
void PivotFont::setBold(bool v) { assign(this, m_bold, v); }
void PivotFont::setItalic(bool v) { assign(this, m_italic, v); }
void PivotFont::setUnderline(bool v) { assign(this, m_underline, v); }
void PivotFont::setStrikethrough(bool v) { assign(this, m_strikethrough, v); }

bool PivotFont::operator==(const PivotFont& o) const
{
    // Only the six attributes count; parent and connections play no part.
    return m_name == o.m_name && m_size == o.m_size && m_bold == o.m_bold && m_italic == o.m_italic
        && m_underline == o.m_underline && m_strikethrough == o.m_strikethrough;
}

} // namespace pivot
