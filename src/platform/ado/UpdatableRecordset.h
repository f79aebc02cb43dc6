#pragma once

#include "platform/ado/Recordset.h"

#include <QSet>

#include <memory>

namespace platform::ado {

class Connection;

// A recordset over one table that writes its changes back with bound statements: edits of the
// current row and a new row (AddNew) are written by Update, or when the cursor moves on; Delete
// removes the current row at once. The table's key must be among the selected fields for edits
// and deletions; a new row gets its key read back. Close drops changes not yet written. After
// Delete the deleted row stays current until the cursor moves, so "Delete, MoveNext" walks on.
class UpdatableRecordset : public Recordset {
public:
    UpdatableRecordset(std::weak_ptr<Connection> connection, QString table, QString key, QStringList names,
                       QStringList columns, QList<int> types, QList<QList<Variant>> rows);

    const QString& tableName() const { return m_table; }

    void setValue(int index, const Variant& value);
    void setValue(const QString& name, const Variant& value);
    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    bool hasPendingChanges() const { return m_adding || !m_dirty.isEmpty(); }

    void Close() override;
    void MoveFirst() override;
    void MoveNext() override;
    void MovePrevious() override;
    void MoveLast() override;

private:
    std::shared_ptr<Connection> liveConnection() const;
    QString quoted(const QString& identifier) const;
    void requireKey() const;

    std::weak_ptr<Connection> m_connection;
    QString m_table;
    QStringList m_columns; // table column behind each field, "" for computed fields
    int m_keyIndex = -1;
    QSet<int> m_dirty;
    QList<Variant> m_original;
    bool m_adding = false;
};

} // namespace platform::ado
