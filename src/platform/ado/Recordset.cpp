/*
 * Holds a query's rows in memory and moves a cursor over them. m_position runs from -1, before the
 * first row, to the row count, after the last; reading a value needs a position between these and
 * no deleted mark. The Move methods keep to that range, and reads go through checkCurrent.
 */
#include "platform/ado/Recordset.h"

#include "platform/ado/ErrorNumbers.h"

namespace platform::ado {

Recordset::Recordset(QStringList names, QList<int> types, QList<QList<Variant>> rows)
    : m_names(std::move(names)), m_types(std::move(types)), m_rows(std::move(rows)), m_open(true)
{
}

void Recordset::Close()
{
    m_open = false;
    m_rows.clear();
    m_position = 0;
    m_currentDeleted = false;
}

void Recordset::checkOpen() const
{
    if (!m_open)
        throw RuntimeError(ErrorNumbers::ConnectionClosed,
                           QStringLiteral("Operation is not allowed when the object is closed."),
                           QStringLiteral("Recordset"));
}

void Recordset::checkCurrent() const
{
    checkOpen();
    if (m_currentDeleted || m_position < 0 || m_position >= m_rows.size())
        throw RuntimeError(ErrorNumbers::NoCurrentRecord,
                           QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."),
                           QStringLiteral("Recordset"));
}

// On an empty recordset this gives position 0, which is also the end, so the move succeeds and
// only a later read throws.
void Recordset::MoveFirst()
{
    checkOpen();
    m_currentDeleted = false;
    m_position = 0;
}

// With the deleted mark set, only the mark is cleared and the row at the same index becomes
// current. Otherwise, with 3 rows, the move from 2 to 3 succeeds and the next one throws.
void Recordset::MoveNext()
{
    checkOpen();
    if (m_currentDeleted) {
        m_currentDeleted = false;
        return;
    }
    checkCurrent();
    ++m_position;
}

void Recordset::MovePrevious()
{
    checkOpen();
    // Moving from row 0 to -1 is allowed; only a further step back throws, through checkCurrent.
    if (m_position < 0)
        checkCurrent();
    m_currentDeleted = false;
    --m_position;
}

void Recordset::MoveLast()
{
    checkOpen();
    m_currentDeleted = false;
    m_position = m_rows.isEmpty() ? 0 : m_rows.size() - 1;
}

// Names match without regard to case, and among duplicate names the first column wins.
int Recordset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Recordset::checkedIndex(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw RuntimeError(ErrorNumbers::ItemNotFound,
                           QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal: %1").arg(name),
                           QStringLiteral("Recordset"));
    return i;
}

// Needs no current row, and since Close keeps the types, it still answers afterwards.
int Recordset::fieldType(int index) const
{
    if (index < 0 || index >= m_types.size())
        throw RuntimeError(ErrorNumbers::ItemNotFound,
                           QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal: %1").arg(index),
                           QStringLiteral("Recordset"));
    return m_types[index];
}

Field Recordset::field(int index) const
{
    // The index is checked before the row, so a wrong index gives ItemNotFound even at the end of
    // the rows.
    const int type = fieldType(index);
    checkCurrent();
    return Field{m_names[index], type, m_rows[m_position][index]};
}

Field Recordset::field(const QString& name) const
{
    // Without this check, a recordset that was never open has no names and would report
    // ItemNotFound instead of being closed.
    checkOpen();
    return field(checkedIndex(name));
}

} // namespace platform::ado
