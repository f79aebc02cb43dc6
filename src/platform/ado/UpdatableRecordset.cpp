/*
 * Keeps edits of the current row in m_rows, notes the changed fields in m_dirty, and turns them
 * into one INSERT or UPDATE in Update(). Pending changes belong to the row at m_position, so
 * whatever moves the cursor must first write or drop them: the Move methods and AddNew() call
 * Update(), Close() calls CancelUpdate(). m_original holds the row as it was before its first
 * edit. The connection is held weakly and is looked up again for each write.
 */
#include "platform/ado/UpdatableRecordset.h"

#include "platform/ado/Connection.h"
#include "platform/ado/ErrorNumbers.h"

namespace platform::ado {

namespace {
const QString kSource = QStringLiteral("Recordset");
}

UpdatableRecordset::UpdatableRecordset(std::weak_ptr<Connection> connection, QString table, QString key,
                                       QStringList names, QStringList columns, QList<int> types,
                                       QList<QList<Variant>> rows)
    : Recordset(std::move(names), std::move(types), std::move(rows)),
      m_connection(std::move(connection)),
      m_table(std::move(table)),
      m_columns(std::move(columns))
{
    // Without a key name, or when the key is not among the selected columns, m_keyIndex stays -1:
    // new rows can still be inserted, but requireKey() refuses updates and deletions.
    if (!key.isEmpty())
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].compare(key, Qt::CaseInsensitive) == 0)
                m_keyIndex = i;
}

// The returned pointer keeps the connection alive while the caller runs its statement.
std::shared_ptr<Connection> UpdatableRecordset::liveConnection() const
{
    auto connection = m_connection.lock();
    if (!connection || !connection->isOpen())
        throw RuntimeError(ErrorNumbers::ConnectionClosed,
                           QStringLiteral("The connection of the recordset is closed."), kSource);
    return connection;
}

QString UpdatableRecordset::quoted(const QString& identifier) const
{
    QString q = identifier;
    // Doubles quotes inside the name, so a"b becomes "a""b" and the name cannot end early.
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void UpdatableRecordset::requireKey() const
{
    if (m_table.isEmpty() || m_keyIndex < 0)
        throw RuntimeError(ErrorNumbers::NotUpdatable,
                           QStringLiteral("The recordset does not select the key of its table, so it cannot change rows."),
                           kSource);
}

void UpdatableRecordset::setValue(int index, const Variant& value)
{
    fieldType(index);
    checkCurrent();
    // Computed fields have no column to write to. The key is fixed because Update() and Delete()
    // find the row in the table by the key value held in m_rows.
    if (m_columns[index].isEmpty() || index == m_keyIndex)
        throw RuntimeError(ErrorNumbers::NotUpdatable,
                           QStringLiteral("Field %1 cannot be changed.").arg(m_names[index]), kSource);
    // Only the first edit takes the copy; a later one would save values already changed. A new row
    // needs none, as CancelUpdate() removes it whole.
    if (m_dirty.isEmpty() && !m_adding)
        m_original = m_rows[m_position];
    m_rows[m_position][index] = value;
    m_dirty.insert(index);
}

void UpdatableRecordset::setValue(const QString& name, const Variant& value)
{
    checkOpen();
    setValue(checkedIndex(name), value);
}

void UpdatableRecordset::AddNew()
{
    checkOpen();
    // An insert needs a table but no key. With an empty table name requireKey() is sure to throw.
    if (m_table.isEmpty())
        requireKey();
    // Writes the changes of the row being left; otherwise its m_dirty entries would be taken for
    // fields of the new row.
    Update();
    QList<Variant> row;
    for (int i = 0; i < m_names.size(); ++i)
        row << Variant::null();
    m_rows.append(row);
    m_position = m_rows.size() - 1;
    m_currentDeleted = false;
    m_adding = true;
}

void UpdatableRecordset::Update()
{
    checkOpen();
    // With nothing pending no connection is needed, so the cursor can still move after the
    // connection was closed.
    if (!hasPendingChanges())
        return;
    auto connection = liveConnection();
    QList<int> fields(m_dirty.begin(), m_dirty.end());
    // QSet has no fixed order; sorting gives the same statement text for the same set of fields.
    // names and values are filled together so each mark meets its value.
    std::sort(fields.begin(), fields.end());
    QList<Variant> values;
    QStringList names;
    for (const int i : fields) {
        names << quoted(m_columns[i]);
        values << m_rows[m_position][i];
    }
    if (m_adding) {
        QString sql;
        // AddNew() followed directly by Update() sets no field, and SQLite does not accept an
        // empty column list.
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table));
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(m_table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        connection->execute(sql, values);
        // Later edits and deletions of this row use this value in their WHERE.
        if (m_keyIndex >= 0)
            m_rows[m_position][m_keyIndex] = Variant(static_cast<int>(connection->lastInsertId()));
    } else {
        requireKey();
        QStringList sets;
        for (const QString& n : names)
            sets << n + QStringLiteral(" = ?");
        // The key goes last because its mark is last: with fields 1 and 3 changed, the values are
        // field 1, field 3, key.
        values << m_rows[m_position][m_keyIndex];
        connection->execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                .arg(quoted(m_table), sets.join(QLatin1String(", ")), quoted(m_columns[m_keyIndex])),
                            values);
    }
    // Reached only when the statement succeeded. If it throws, the changes stay pending and can be
    // written again or cancelled.
    m_adding = false;
    m_dirty.clear();
    m_original.clear();
}

void UpdatableRecordset::CancelUpdate()
{
    if (m_adding) {
        m_rows.removeAt(m_position);
        m_adding = false;
        // The new row was the last, so the cursor ends up behind the remaining rows: with three
        // left it is 3, and isEOF() is true.
        m_position = m_rows.size();
    } else if (!m_dirty.isEmpty()) {
        m_rows[m_position] = m_original;
    }
    m_dirty.clear();
    m_original.clear();
}

void UpdatableRecordset::Delete()
{
    checkCurrent();
    // The new row is not in the table yet, so dropping it here is enough.
    if (m_adding) {
        CancelUpdate();
        return;
    }
    requireKey();
    auto connection = liveConnection();
    connection->execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(m_table), quoted(m_columns[m_keyIndex])),
                        {m_rows[m_position][m_keyIndex]});
    m_dirty.clear();
    m_original.clear();
    // The row leaves memory only after the DELETE succeeded. With rows A, B, C and the cursor at
    // 1, removing B puts C at 1; the flag tells the base class that the cursor has not yet moved
    // there.
    m_rows.removeAt(m_position);
    m_currentDeleted = true;
}

void UpdatableRecordset::Close()
{
    if (isOpen())
        CancelUpdate();
    Recordset::Close();
}

// In this and the other moves Update() comes first: if the write fails, the exception leaves the
// cursor on the row whose changes are pending.
void UpdatableRecordset::MoveFirst()
{
    Update();
    Recordset::MoveFirst();
}

void UpdatableRecordset::MoveNext()
{
    Update();
    Recordset::MoveNext();
}

void UpdatableRecordset::MovePrevious()
{
    Update();
    Recordset::MovePrevious();
}

void UpdatableRecordset::MoveLast()
{
    Update();
    Recordset::MoveLast();
}

} // namespace platform::ado
