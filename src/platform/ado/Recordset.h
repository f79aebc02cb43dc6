#pragma once

#include "platform/Variant.h"
#include "platform/ado/Field.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform::ado {

// A client-side snapshot of a query's result: it knows its row count and can be walked
// again from the first row. A statement that yields no rows at all (an INSERT, say) gives a
// closed recordset. Reading a field while no row is current throws RuntimeError 3021.
class Recordset {
public:
    Recordset() = default; // closed
    Recordset(QStringList names, QList<int> types, QList<QList<Variant>> rows);
    virtual ~Recordset() = default;

    bool isOpen() const { return m_open; }
    virtual void Close();

    int RecordCount() const { return m_open ? static_cast<int>(m_rows.size()) : -1; }
    bool isEOF() const { return m_position >= m_rows.size(); }
    bool isBOF() const { return m_position < 0 || m_rows.isEmpty(); }
    virtual void MoveFirst();
    virtual void MoveNext();
    virtual void MovePrevious();
    virtual void MoveLast();
    int AbsolutePosition() const { return static_cast<int>(m_position); }

    int fieldCount() const { return static_cast<int>(m_names.size()); }
    // Field of the current row by position or by name (names compare without regard to case).
    Field field(int index) const;
    Field field(const QString& name) const;
    Variant value(const QString& name) const { return field(name).value; }
    Variant value(int index) const { return field(index).value; }
    int fieldIndex(const QString& name) const; // -1 when absent
    const QStringList& fieldNames() const { return m_names; }
    int fieldType(int index) const;

protected:
    void checkOpen() const;
    void checkCurrent() const;
    int checkedIndex(const QString& name) const;

    QStringList m_names;
    QList<int> m_types;
    QList<QList<Variant>> m_rows;
    qsizetype m_position = 0;
    bool m_open = false;
    // The current row was deleted: fields cannot be read until the cursor moves, and the next
    // MoveNext lands on the row that followed it (which the cursor already points at).
    bool m_currentDeleted = false;
};

using RecordsetPtr = std::shared_ptr<Recordset>;

} // namespace platform::ado
